// The pool window driven through its widgets: the list under each filter, the difference
// markers and ring colours, release, pass search, the import run that transfers agreeing
// reports into the result entry, and the two reports read back from their PDF files.
#include "ImportMeldungen.h"

#include "AppFixture.h"
#include "DownloadMeldungen.h"
#include "ErgebnisMeldung.h"
#include "FRPrint.h"
#include "LeagueData.h"
#include "MldImport.h"
#include "Paesse.h"
#include "PoolData.h"
#include "Main1.h"
#include "Openers.h"
#include "Readini.h"
#include "WindowOpeners.h"
#include "ReportPreview.h"
#include "TextFiles.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Drive;

namespace {

// Drives the import pool window through its widgets, on top of a Google Test fixture that builds
// one active season with two clubs, their passes and five weekly pairings. Reports reach the pool
// in two ways: straight into the pool tables through InsertPoolReport, or as .mld files in the
// season's import folder that the window's import run reads. Each test opens the window, works it
// by clicks, keys, double-clicks or menus, and then checks its widgets, the pool and result
// tables, or the text that pdftotext reads from exported reports. Any modal dialog a click raises
// is answered by a handler registered with AppFixture::whenModal before that click, because the
// click returns only after the dialog closes.
const QList<PoolLine> kLines = {
    {'H', 70001, 385.5},
    {'H', 70002, 380},
    {'G', 70011, 379.5},
    {'G', 70012, 370, "J", "N", "N"},
};
// The guest club saw one ring less for a home shooter.
const QList<PoolLine> kOtherLines = {kLines[0], {'H', 70002, 379}, kLines[2], kLines[3]};
// kLines gives the home team 385.5 + 380 = 765.5 rings and the guest team 379.5 + 370 = 749.5, so
// a report of kLines has a clear winner. kEven gives each team 380, a draw, which the marker test
// expects to show in yellow on both ring fields.
const QList<PoolLine> kEven = {{'H', 70001, 380}, {'G', 70011, 380}};

// Runs pdftotext with -layout and "-" as the output, so the text comes back on standard output and
// not in a file. If the tool is missing or fails, the result is an empty string and the contains()
// checks on it fail.
QString PdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Waits at most 60000 ms; a process still running after that gives whatever output it has
    // produced so far.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the colour the widget's palette holds for the role; the ring fields colour QPalette::Base
// and the marker strips colour QPalette::Window.
QColor Colour(QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

class PoolWindow : public ::testing::Test
{
protected:
    // Builds the data every test starts from. The discipline is renamed first because the season
    // label and the PDF file name are checked against it. Clubs 7001 and 7002 get passes 70001 to
    // 70003 and 70011 to 70012, and pairings of team 1 of each club are set in rounds 1 to 5, one
    // week apart from 3 October 2025.
    void SetUp() override
    {
        app.connect();
        d = std::make_unique<LeagueData>(app.dm->coTNLX);
        saison = d->saison(QStringLiteral("RWK 2025/26"), 2026);
        d->exec(QStringLiteral("UPDATE DISZIPLINEN SET DISZIPLIN = 'LG/Auflage'"));
        const int gruppe = d->gruppe(d->liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
        const int nord = d->verein(7001, QStringLiteral("SV Nord"));
        const int sued = d->verein(7002, QStringLiteral("SV Süd"));
        for (int passNr : {70001, 70002, 70003})
            d->pass(passNr, nord, QStringLiteral("Nord%1").arg(passNr % 10));
        for (int passNr : {70011, 70012})
            d->pass(passNr, sued, QStringLiteral("Süd%1").arg(passNr % 10));
        const int nord1 = d->mannschaft(gruppe, nord, 1, 1);
        const int sued1 = d->mannschaft(gruppe, sued, 1, 2);
        // w[0] stays 0; only w[1] to w[5] hold pairing ids, so a round number can index w
        // directly.
        for (int round = 1; round <= 5; ++round)
            w[round] = d->wettkampf(gruppe, round, QDate(2025, 10, 3).addDays(7 * (round - 1)), nord1, sued1);
        // The window works on the active season, so the setting is changed, the query is
        // refreshed, and its cursor is placed on the new season before any window opens.
        d->exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
        // The tests run with the lowest right level. CurrentUser is global, so TearDown sets it
        // back to admin for whatever runs next.
        CurrentUser.PrgKey = kRechtJeder;

        app.useReportTemplates();
    }
    void TearDown() override
    {
        // Deletes the window when a test leaves it open. A test whose window deletes itself sets
        // win to nullptr first, so it is not deleted twice.
        delete win;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    void open()
    {
        // The window reads the pool when it is built, so every report a test needs has to be
        // inserted before open(). The DateFilter and Guest-only tests rebuild the window to read
        // it again.
        win = new TfrImportMeldungen;
        win->show();
        QApplication::setActiveWindow(win);
        Settle();
    }

    // Inserts a report sent by club 7001 (the home side) for the round's pairing and returns its
    // IMPORTHEADER_ID.
    int heim(int round, const QList<PoolLine> &lines = kLines) { return InsertPoolReport(*d, MakePoolReport(w[round], 7001, 'H', lines)); }
    // Inserts the report of club 7002 (the guest side). released sets its import release before
    // the insert, so the window opens with that side already checked.
    int gast(int round, const QList<PoolLine> &lines = kLines, bool released = false)
    {
        PoolReport r = MakePoolReport(w[round], 7002, 'G', lines);
        r.released = released;
        return InsertPoolReport(*d, r);
    }

    // The pairings the list shows, as round numbers.
    QList<int> listed()
    {
        QList<int> rounds;
        EditableQuery *q = win->qrMaster;
        q->fetchAll();
        for (int r = 0; r < q->rowCount(); ++r)
            rounds << int(std::find(std::begin(w), std::end(w), q->valueAt(r, q->columnIndex(QStringLiteral("WETTKAMPF_ID"))).toInt())
                          - std::begin(w));
        return rounds;
    }
    // Goes down the list with "Nächster" to the pairing of the round.
    void show(int round)
    {
        Click(win->masterActions->Erster);
        while (win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt() != w[round]) {
            ASSERT_TRUE(win->masterActions->Naechster->isEnabled());
            ASSERT_FALSE(win->qrMaster->atEnd()) << "round " << round << " is not listed";
            Click(win->masterActions->Naechster);
        }
    }
    // Picks the entry by keys, the way a user would: Home goes to index 0, then one Down for each
    // step. The final check makes sure the combo box took every key.
    void chooseFilter(int index)
    {
        win->cbFilter->setFocus();
        QTest::keyClick(win->cbFilter, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(win->cbFilter, Qt::Key_Down);
        Settle();
        ASSERT_EQ(win->cbFilter->currentIndex(), index);
    }
    // Reads the release flag of one pool report straight from the table; "J" means released and
    // "N" means not released.
    QString freigabe(int importHeaderId)
    {
        return d->value(QStringLiteral("SELECT IMPORTFREIGABE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1"), {importHeaderId})
            .toString();
    }

    AppFixture app;
    std::unique_ptr<LeagueData> d;
    int saison = 0;
    int w[6] = {};
    TfrImportMeldungen *win = nullptr;
};

// The four pairings cover each filter: round 1 agrees, round 2 differs in one line, round 3 has
// only the guest report (it counts as differing), and round 4 agrees but carries a refusal text,
// so only it is "Nicht Übernommene".
TEST_F(PoolWindow, ListsThePairingsEachFilterChooses)
{
    heim(1);
    gast(1);
    heim(2);
    gast(2, kOtherLines);
    gast(3);
    const int refused = heim(4, kEven);
    gast(4, kEven);
    d->exec(QStringLiteral("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = 'Ergebnismeldung existiert bereits.' "
                           "WHERE IMPORTHEADER_ID = :P1"), {refused});
    open();
    // The label combines the season name with the group's numbers and the discipline set in SetUp.
    EXPECT_EQ(win->lbSaison->text(), QStringLiteral("RWK 2025/26 [1.10 LG/Auflage ]"));

    const struct {
        int filter;
        QString entry;
        QList<int> rounds;
    } cases[] = {
        {0, QStringLiteral("Alles anzeigen"), {1, 2, 3, 4}},
        {1, QStringLiteral("Nur Unterschiedliche"), {2, 3}},
        {2, QStringLiteral("Unterschiedliche nicht"), {1, 4}},
        {3, QStringLiteral("Nicht Übernommene"), {4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        chooseFilter(c.filter);
        EXPECT_EQ(win->cbFilter->currentText(), c.entry);
        EXPECT_EQ(listed(), c.rounds);
        // Each change of filter puts the list back on its first pairing, so the position always
        // reads "1 of" the number of pairings listed.
        EXPECT_EQ(win->lbPosition->text(), QStringLiteral("1 von %1").arg(c.rounds.size()));
    }
    // Back on "show all", one step with "Nächster" has to move the position to 2 of the 4
    // pairings.
    chooseFilter(0);
    Click(win->masterActions->Naechster);
    EXPECT_EQ(win->lbPosition->text(), QStringLiteral("2 von 4"));
}

// Round 5 has only a home report, and that report was refused, so the left side shows the error
// box. The last pool case is also kEven, so the left ring fields are yellow.
TEST_F(PoolWindow, MarkersAndRingColoursFollowTheReports)
{
    heim(1);
    gast(1);
    heim(2);
    gast(2, kOtherLines);
    gast(3);
    heim(4, kEven);
    gast(4, kEven);
    const int refused = heim(5, kEven);
    d->exec(QStringLiteral("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = 'Ergebnismeldung existiert bereits.' "
                           "WHERE IMPORTHEADER_ID = :P1"), {refused});
    open();
    // The ticks come from the test, one at a time.
    win->Timer2->stop();
    EXPECT_EQ(win->Timer2->interval(), 500);

    // ButtonFace is the resting colour of the strips. ActiveBorder is the colour of ring fields on
    // a side that has no report, as in round 3 on the left and round 5 on the right.
    const QColor face = TfrImportMeldungen::ButtonFace(), border = TfrImportMeldungen::ActiveBorder();
    const QColor yellow(Qt::yellow), green(Qt::green), red(Qt::red);
    const struct {
        int round;
        bool header, heimLines, gastLines;
        QColor leftHeim, leftGast, rightHeim, rightGast;
        int leftRemark;
    } cases[] = {
        {1, false, false, false, green, red, green, red, 433},
        {2, false, true, false, green, red, green, red, 433},
        {3, true, true, true, border, border, green, red, 433},
        {4, false, false, false, yellow, yellow, yellow, yellow, 433},
        {5, true, true, true, yellow, yellow, border, border, 193},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("round " + std::to_string(c.round));
        show(c.round);
        EXPECT_EQ(win->imHeader->isVisibleTo(win), c.header);
        EXPECT_EQ(win->imHeim->isVisibleTo(win), c.heimLines);
        EXPECT_EQ(win->imGast->isVisibleTo(win), c.gastLines);
        EXPECT_EQ(Colour(win->H.edHeimRinge, QPalette::Base), c.leftHeim);
        EXPECT_EQ(Colour(win->H.edGastRinge, QPalette::Base), c.leftGast);
        EXPECT_EQ(Colour(win->G.edHeimRinge, QPalette::Base), c.rightHeim);
        EXPECT_EQ(Colour(win->G.edGastRinge, QPalette::Base), c.rightGast);
        EXPECT_EQ(win->H.moBemerkung->width(), c.leftRemark);
        EXPECT_EQ(win->H.moExportFehler->isVisibleTo(win), c.leftRemark == 193);
        EXPECT_EQ(win->G.moBemerkung->width(), 433);

        // Two ticks of the blink timer: each visible marker and its strip change and change back.
        const std::pair<QLabel *, QFrame *> strips[] = {{win->imHeader, win->pnHaeder}, {win->imHeim, win->pnHeim},
                                                        {win->imGast, win->pnGast}};
        for (int tick = 1; tick <= 2; ++tick) {
            // Emits the timer's timeout signal by name, so the window's blink slot runs once
            // without any waiting.
            QMetaObject::invokeMethod(win->Timer2, "timeout");
            for (auto [marker, strip] : strips) {
                const bool blinks = marker->isVisibleTo(win);
                // On tick 1 a visible marker turns its strip red and is disabled. On tick 2 both
                // go back to the resting colour and the marker is enabled again. Hidden markers
                // stay on the resting colour all the time.
                EXPECT_EQ(Colour(strip, QPalette::Window), blinks && tick == 1 ? red : face) << strip->objectName().toStdString();
                EXPECT_EQ(marker->isEnabled(), !blinks || tick == 2);
            }
            // Every report is dated before this week: its round field blinks; a missing one does not.
            for (TfrImportMeldungen::Side *side : {&win->H, &win->G}) {
                // A side has a report when its header query has a current row; only then does its
                // round field blink.
                const bool present = side->header->currentRow() >= 0;
                EXPECT_EQ(Colour(side->edDurchgang, QPalette::Base), present && tick == 1 ? red : face);
            }
        }
    }
    // A pairing that agrees shows no marker once the list comes back to it.
    show(1);
    // Moving back to round 1 has to reset the strip without a timer tick, so no red is left over
    // from the last blink.
    EXPECT_EQ(Colour(win->pnHeim, QPalette::Window), face);
}

// The window shows only reports up to the end of the current week by default. One report is dated
// the day after that week end and one at 19:30 on the week end itself; the toggle action switches
// between that limit and all reports.
TEST_F(PoolWindow, DateFilterHidesReportsAfterThisWeek)
{
    PoolReport later = MakePoolReport(w[1], 7001, 'H', kLines);
    later.tag = QDateTime(WeekEndDate(true, QDate::currentDate()).addDays(1), QTime(10, 0));
    InsertPoolReport(*d, later);
    PoolReport sunday = MakePoolReport(w[1], 7002, 'G', kLines);
    sunday.tag = QDateTime(WeekEndDate(true, QDate::currentDate()), QTime(19, 30));
    InsertPoolReport(*d, sunday);
    open();
    const QString bis = DateToStr(win->WeekEnd);
    EXPECT_EQ(win->acWettkampfDatenBis->text(), QStringLiteral("Meldungen bis %1 werden angezeigt").arg(bis));
    // The home report is the later one, so the filter hides it and leaves the home header empty.
    EXPECT_EQ(win->H.header->rowCount(), 0);
    // Sunday evening is still this week.
    EXPECT_EQ(win->G.header->rowCount(), 1);

    Click(win->acWettkampfDatenBis);
    EXPECT_EQ(win->acWettkampfDatenBis->text(), QStringLiteral("Alle Meldungen anzeigen"));
    EXPECT_EQ(win->H.header->rowCount(), 1);
    // With the limit off, the home report comes back with both H lines of kLines.
    EXPECT_EQ(win->H.heimLines->rowCount(), 2);

    Click(win->acWettkampfDatenBis);
    EXPECT_EQ(win->acWettkampfDatenBis->text(), QStringLiteral("Meldungen bis %1 werden angezeigt").arg(bis));
    EXPECT_EQ(win->H.header->rowCount(), 0);
}

// Both pairings differ, so both are listed. Round 2 is inserted first, and its guest report is
// already released.
TEST_F(PoolWindow, ReleasingOneReportTakesTheReleaseFromTheOther)
{
    const int h2 = heim(2);
    const int g2 = gast(2, kOtherLines, true);
    heim(1);
    gast(1, kOtherLines);
    open();
    // The list order is pinned here because the "moves on" checks below expect the row after round
    // 2 to be round 1.
    ASSERT_EQ(listed(), (QList<int>{2, 1}));
    EXPECT_TRUE(win->G.cbFreigabe->isChecked());

    // Releasing the home report of round 2 has to clear the release of the guest report of the
    // same pairing, and then step to the next pairing.
    Click(win->acHImportfreigabe);
    EXPECT_EQ(freigabe(h2), QStringLiteral("J"));
    EXPECT_EQ(freigabe(g2), QStringLiteral("N"));
    EXPECT_EQ(win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(), w[1]) << "the list moves on";

    Click(win->masterActions->Vorheriger);
    EXPECT_TRUE(win->H.cbFreigabe->isChecked());
    EXPECT_FALSE(win->G.cbFreigabe->isChecked());
    // The guest side's check box releases by double-click.
    QTest::mouseDClick(win->G.cbFreigabe, Qt::LeftButton);
    Settle();
    EXPECT_EQ(freigabe(g2), QStringLiteral("J"));
    EXPECT_EQ(freigabe(h2), QStringLiteral("N"));
    EXPECT_TRUE(win->G.cbFreigabe->isChecked());
    EXPECT_FALSE(win->H.cbFreigabe->isChecked());
    EXPECT_EQ(win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(), w[2]) << "the double-click stays";

    // Releasing a side that is released already changes nothing and moves on.
    Click(win->acGImportfreigabe);
    EXPECT_EQ(freigabe(g2), QStringLiteral("J"));
    EXPECT_EQ(win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(), w[1]);
}

// Round 2 differs only in the guest report's line for pass 70002, which has 379 rings where the
// home report has 380.
TEST_F(PoolWindow, EditedLinesAreComparedAgainAndPassSearchFillsTheLine)
{
    heim(2);
    gast(2, kOtherLines);
    open();
    ASSERT_TRUE(win->imHeim->isVisibleTo(win));

    // Pass search outside editing opens no picker.
    Click(win->acGHPass);
    // Outside editing, the pass action does nothing, so the fixture records no shown picker
    // window.
    EXPECT_TRUE(app.user.shown.empty());

    // The guest club's line of 379 rings is corrected to 380 by typing into the grid.
    DbGrid *grid = win->G.grHeim;
    const int row = RowOf(grid, QStringLiteral("PASSNR"), QStringLiteral("70002"));
    ASSERT_GE(row, 0);
    DoubleClickCell(grid, row, QStringLiteral("RINGE"));
    ASSERT_EQ(win->G.heimLines->state(), EditableQuery::State::Edit);
    grid->edit(grid->currentIndex());
    TypeCell(grid, QStringLiteral("380"), false);
    // Confirming posts the line and compares the reports again. With 379 corrected to 380, the
    // guest's view of the home team becomes 385.5 + 380 = 765.5, the same as the home report.
    Click(win->G.heimActions->Bestaetigen);
    EXPECT_FALSE(win->imHeim->isVisibleTo(win)) << "both reports agree now";
    EXPECT_EQ(win->G.edHeimRinge->text(), QStringLiteral("765,5"));

    // Pass search while editing: the picker of the home club's passes fills the pass number.
    DoubleClickCell(grid, RowOf(grid, QStringLiteral("PASSNR"), QStringLiteral("70002")), QStringLiteral("PASSNR"));
    ASSERT_TRUE(win->G.heimLines->isEditing());
    // Queues the answer for the pass picker before it opens: the row with pass 70003 will be
    // picked.
    PickRow<TfrPaesse>(QStringLiteral("PASSNR"), QStringLiteral("70003"));
    // The pass search fills the edited line with 70003 and posts it. Now the two reports list
    // different passes, so the marker shows again even though the rings still agree.
    Click(win->acGHPass);
    EXPECT_EQ(win->G.heimLines->state(), EditableQuery::State::Browse);
    EXPECT_GE(RowOf(grid, QStringLiteral("PASSNR"), QStringLiteral("70003")), 0);
    EXPECT_TRUE(win->imHeim->isVisibleTo(win)) << "the reports differ in a pass now";
}

TEST_F(PoolWindow, ImportOfAgreeingFilesMovesThePairingIntoTheResultEntry)
{
    // The import reads .mld files from a folder per season below the import root; the folder is
    // created in case no earlier run left it there.
    const QString folder = MldImport::ImportRoot() + MldImport::SeasonFolderName(QStringLiteral("RWK 2025/26"), 2026);
    QDir().mkpath(folder);
    // Builds a header line holding the sending club, the round, the pairing's date at 19:30 and
    // the pairing id. The fields left empty and the N;N;1 flags are the same in every file.
    auto head = [&](int round, int verein) {
        return QStringLiteral("RWK;%1;Hans Müller;%2;%3 19:30;%4;;;N;N;1;")
            .arg(verein)
            .arg(round)
            .arg(DateToStr(QDate(2025, 10, 3).addDays(7 * (round - 1))))
            .arg(w[round]);
    };
    // The ring values use both '.' and ',' as the decimal mark, so the import has to read both.
    // The Süd2 line carries J;N;N like the last line of kLines.
    const QStringList shooters = {QStringLiteral("H;70001;Nord1;385.5;N;J;J"), QStringLiteral("H;70002;Nord2;380;N;J;J"),
                                  QStringLiteral("G;70011;Süd1;379,5;N;J;J"), QStringLiteral("G;70012;Süd2;370;J;N;N")};
    // The files are written in CP1252 with CRLF line ends, and each file ends with a line break.
    auto mld = [](const QStringList &lines) { return ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); };
    WriteBytes(folder + QStringLiteral("/heim1.mld"), mld(QStringList{head(1, 7001)} + shooters));
    WriteBytes(folder + QStringLiteral("/gast1.mld"), mld(QStringList{head(1, 7002)} + shooters));
    WriteBytes(folder + QStringLiteral("/heim2.mld"), mld(QStringList{head(2, 7001)} + shooters));
    open();
    // The pool table is still empty, because the files are not read until the import runs.
    EXPECT_TRUE(listed().isEmpty());

    QString missing, protocol;
    // The run shows the missing-senders report and then the protocol, both as modal dialogs. The
    // handlers save their text and close them, so the click below can return.
    AppFixture::whenModal<ReportPreview>([&](ReportPreview *preview) {
        preview->exportPdf();
        missing = PdfText(ReportExportFile(PDFExportPath, QStringLiteral("WerhatNichtGesendet"), QStringLiteral(".pdf")));
        preview->reject();
    });
    AppFixture::whenModal<TfrProtokoll>([&](TfrProtokoll *dialog) {
        protocol = dialog->reProtokoll->toPlainText();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fehler-Protokoll"));
        dialog->accept();
    });
    Click(win->acImportMLDFiles);

    // Three files give three pool reports. Only round 1 has two reports that agree, so it alone is
    // transferred.
    EXPECT_TRUE(protocol.contains(QStringLiteral("Insgesammt wurden 3 meldungen in den Pool Importiert."))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Danach wurden 1 korrekte Meldungen automatisch übertragen")));
    EXPECT_TRUE(missing.contains(QStringLiteral("Welche Mannschaft hat nicht gesendet"))) << missing.toStdString();
    // Round 2 has only the file from club 7001, so the report names the missing other side.
    EXPECT_TRUE(missing.contains(QStringLiteral("SV Nord 1 (7001)"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("7002"))) << missing.toStdString();
    EXPECT_TRUE(QFile::exists(MldImport::ImportRoot() + QStringLiteral("Importfehler.rtf")));

    // The agreeing pairing left the pool; the one with a single report waits.
    EXPECT_EQ(listed(), QList<int>{2});
    // The method stored for a report transferred from agreeing files is 2. The same check in the
    // other tests gives 3 for a released home report and 4 for a released guest report.
    EXPECT_EQ(d->value(QStringLiteral("SELECT ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {w[1]}).toInt(), 2);

    // The protocol can be looked at again and edited.
    AppFixture::whenModal<TfrProtokoll>([](TfrProtokoll *dialog) {
        dialog->reProtokoll->setPlainText(QStringLiteral("gelesen"));
        dialog->accept();
    });
    // Reopening the protocol shows the text saved by the run. The edit made in the dialog has to
    // replace what the importer holds.
    Click(win->acProtokollAnsicht);
    EXPECT_EQ(win->importer().protocolTexts(), QStringList{QStringLiteral("gelesen")});

    // The result entry shows the transferred report for round 1, in whole rings as the tables
    // print them in a season without tenths (765.5 and 379.5 as stored).
    auto *entry = new TfrErgebnisMeldung;
    entry->show();
    Settle();
    ASSERT_GE(entry->grWettkampf->rowCount(), 2);
    EXPECT_EQ(entry->grWettkampf->item(0, 1)->text(), QStringLiteral("766"));
    EXPECT_EQ(entry->grWettkampf->item(1, 1)->text(), QStringLiteral("380"));
    EXPECT_EQ(d->value(QStringLiteral("SELECT HEIM_RINGE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {w[1]}).toDouble(), 765.5);
    delete entry;
}

// A close that reaches the pool window while its import runs (here while the run shows its
// missing-senders report) waits for the run: every file is read, the agreeing pairing is
// transferred, the protocol is saved and shown whole, and then the window closes.
TEST_F(PoolWindow, ClosingDuringTheImportWaitsForTheWholeRun)
{
    // Same three files as in the import test: round 1 from both clubs, round 2 from the home club
    // only.
    const QString folder = MldImport::ImportRoot() + MldImport::SeasonFolderName(QStringLiteral("RWK 2025/26"), 2026);
    QDir().mkpath(folder);
    auto mld = [&](const QString &name, int round, int verein) {
        const QStringList lines = {
            QStringLiteral("RWK;%1;Hans Müller;%2;%3 19:30;%4;;;N;N;1;")
                .arg(verein)
                .arg(round)
                .arg(DateToStr(QDate(2025, 10, 3).addDays(7 * (round - 1))))
                .arg(w[round]),
            QStringLiteral("H;70001;Nord1;385.5;N;J;J"), QStringLiteral("H;70002;Nord2;380;N;J;J"),
            QStringLiteral("G;70011;Süd1;379,5;N;J;J"), QStringLiteral("G;70012;Süd2;370;J;N;N")};
        WriteBytes(folder + QLatin1Char('/') + name, ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    };
    mld(QStringLiteral("heim1.mld"), 1, 7001);
    mld(QStringLiteral("gast1.mld"), 1, 7002);
    mld(QStringLiteral("heim2.mld"), 2, 7001);
    open();
    // QPointer becomes null once the window is deleted, so the end of the test can tell whether
    // the close that was asked for really took place.
    QPointer<TfrImportMeldungen> alive(win);

    bool stayed = false;
    bool importUsable = true;
    QString protocol;
    AppFixture::whenModal<ReportPreview>([&](ReportPreview *preview) {
        // Tries to close in two ways while the run waits in its report: by clicking the toolbar's
        // button for acBeenden and by close(). Neither may close the window yet.
        QTest::mouseClick(win->tbBeenden->widgetForAction(win->acBeenden), Qt::LeftButton);
        win->close();
        stayed = alive && win->isVisible();
        // The import button is looked up by its object name, and it has to be disabled while the
        // run is going on.
        importUsable = win->findChild<QToolButton *>(QStringLiteral("btImportieren"))->isEnabled();
        preview->reject();
    });
    AppFixture::whenModal<TfrProtokoll>([&](TfrProtokoll *dialog) {
        protocol = dialog->reProtokoll->toPlainText();
        dialog->accept();
    });
    Click(win->acImportMLDFiles);

    EXPECT_TRUE(stayed) << "the window stays while its import runs";
    EXPECT_FALSE(importUsable);
    EXPECT_TRUE(protocol.contains(QStringLiteral("Insgesammt wurden 3 meldungen in den Pool Importiert."))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Danach wurden 1 korrekte Meldungen automatisch übertragen")));
    // The protocol is also saved to Importfehler.rtf below the import root, and the saved file has
    // to carry the same summary as the dialog.
    EXPECT_TRUE(QString::fromLatin1(ReadBytes(MldImport::ImportRoot() + QStringLiteral("Importfehler.rtf")))
                    .contains(QStringLiteral("Insgesammt wurden 3 meldungen in den Pool Importiert.")));
    // Each file read is removed from the folder, so an empty folder shows that the run went on
    // after the close request.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "every file was read";
    EXPECT_EQ(d->value(QStringLiteral("SELECT ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {w[1]}).toInt(), 2);
    // Round 1 transferred all four shooter lines.
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H "
                                      "ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) WHERE H.WETTKAMPF_ID = :P1"),
                       {w[1]})
                  .toInt(),
              4);
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1"), {w[2]}).toInt(), 1)
        << "the single report waits in the pool";

    // Then the close that was asked for.
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    // Cleared so that TearDown does not delete a window that has already deleted itself.
    if (!alive)
        win = nullptr;
}

// A pairing of two teams of one club goes into the pool as the home side's report and waits
// for its release; the protocol names it, the blank last line of its file and every pairing
// the transfer refuses.
TEST_F(PoolWindow, ImportProtocolNamesTheSameClubPairingTheBlankLineAndRefusedPairings)
{
    // Round 6 pairs team 1 of club 7001 with a new team 2 of the same club, so a single file from
    // club 7001 covers both sides of the pairing.
    const int gruppe = d->value(QStringLiteral("SELECT LIGAGRUPPE_ID FROM WETTKAMPF WHERE WETTKAMPF_ID = :P1"), {w[1]}).toInt();
    const int nord1 = d->value(QStringLiteral("SELECT HEIM_MANNSCHAFT_ID FROM WETTKAMPF WHERE WETTKAMPF_ID = :P1"), {w[1]}).toInt();
    const int nord2 = d->mannschaft(gruppe, d->value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt(), 2, 3);
    const int wNord = d->wettkampf(gruppe, 6, QDate(2025, 11, 7), nord1, nord2);
    // Round 1 was typed in by hand before the clubs' files came.
    d->start(d->header(w[1]), d->value(QStringLiteral("SELECT PASS_ID FROM PASS WHERE PASSNR = 70001")).toInt(), 'H', 300);

    const QString folder = MldImport::ImportRoot() + MldImport::SeasonFolderName(QStringLiteral("RWK 2025/26"), 2026);
    QDir().mkpath(folder);
    auto mld = [&](const QString &name, int wettkampf, int verein, int round, const QStringList &lines) {
        // Every file here carries the fixed date 07.11.2025, which is the date given to the
        // round-6 pairing.
        const QString head = QStringLiteral("RWK;%1;Hans Müller;%2;07.11.2025 19:30;%3;;;N;N;1;").arg(verein).arg(round).arg(wettkampf);
        WriteBytes(folder + QLatin1Char('/') + name,
                   ToCp1252((QStringList{head} + lines).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    };
    const QStringList shooters = {QStringLiteral("H;70001;Nord1;385.5;N;J;J"), QStringLiteral("G;70011;Süd1;379,5;N;J;J")};
    mld(QStringLiteral("heim1.mld"), w[1], 7001, 1, shooters);
    mld(QStringLiteral("gast1.mld"), w[1], 7002, 1, shooters);
    mld(QStringLiteral("nord.mld"), wNord, 7001, 6,
        {QStringLiteral("H;70001;Nord1;385;N;J;J"), QStringLiteral("G;70002;Nord2;381;N;J;J"),
         QStringLiteral("G;70003;Nord3;0;J;N;N"), QString()});
    open();

    QString protocol;
    // The missing-senders report is only closed here, because only the protocol is checked.
    AppFixture::whenModal<ReportPreview>([](ReportPreview *preview) { preview->reject(); });
    AppFixture::whenModal<TfrProtokoll>([&](TfrProtokoll *dialog) {
        protocol = dialog->reProtokoll->toPlainText();
        dialog->accept();
    });
    // Three reports go into the pool. Round 1 agrees, but it is refused because a result was
    // already entered by hand, and the club pairing waits for its release, so nothing is
    // transferred.
    Click(win->acImportMLDFiles);

    // Splitting the protocol into lines makes each check match a whole line rather than any part
    // of the text.
    const QStringList lines = protocol.split(QLatin1Char('\n'));
    for (const QString &expected :
         {QStringLiteral("Beide Mannschaften der WettkampfID %1 gehören zum Verein 7001: "
                         "die Meldung in nord.mld wird als Heim-Meldung geführt").arg(wNord),
          QStringLiteral("Die Ergebniszeile 5 in nord.mld hat <> 7 Felder"),
          QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: Ergebnismeldung existiert bereits.").arg(w[1]),
          QStringLiteral("Insgesammt wurden 3 meldungen in den Pool Importiert."),
          QStringLiteral("Danach wurden 0 korrekte Meldungen automatisch übertragen")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << protocol.toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "every file was read";

    // The refused pairing shows its reason on the report it would have come from.
    Click(win->masterActions->Erster);
    ASSERT_EQ(win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(), w[1]);
    // The refusal text is stored on the pool report and shown in the home side's error box.
    EXPECT_EQ(win->H.moExportFehler->toPlainText(), QStringLiteral("Ergebnismeldung existiert bereits."));

    // The club's pairing: its report on the home side, nothing on the guest side; released by
    // the official, it goes over with the next transfer.
    Click(win->masterActions->Naechster);
    ASSERT_EQ(win->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(), wNord);
    EXPECT_EQ(win->H.header->rowCount(), 1);
    EXPECT_EQ(win->G.header->rowCount(), 0);
    EXPECT_EQ(win->H.edHeimRinge->text(), QStringLiteral("385,0"));
    // Releasing the home report and then running the transfer moves the pairing out of the pool
    // with method 3. Both G lines, passes 70002 and 70003, go to team 2.
    Click(win->acHImportfreigabe);
    Click(win->acMeldungenUebertragen);
    EXPECT_EQ(d->value(QStringLiteral("SELECT ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {wNord}).toInt(), 3);
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H "
                                      "ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) WHERE H.WETTKAMPF_ID = :P1 "
                                      "AND E.GAST_MANNSCHAFT_ID = :P2"),
                       {wNord, nord2})
                  .toInt(),
              2);
    // After the transfer, only the refused round 1 is left in the list.
    EXPECT_EQ(listed(), QList<int>{1});
}

// "Meldungen übernehmen" writes a line for every pairing it refuses; "Protokoll ansehen" shows them.
TEST_F(PoolWindow, TransferRefusalsReachTheProtocol)
{
    // Round 1 already has a result entered by hand, so its transfer is refused, whatever its
    // passes are.
    d->start(d->header(w[1]), d->value(QStringLiteral("SELECT PASS_ID FROM PASS WHERE PASSNR = 70001")).toInt(), 'H', 300);
    heim(1);
    gast(1);
    heim(2);
    gast(2);
    heim(3, kEven);
    gast(3, kEven);
    // Round 4 uses only passes that stay valid after the changes below, so it is the only pairing
    // that can go over.
    const QList<PoolLine> clean = {{'H', 70001, 380}, {'G', 70012, 370}};
    heim(4, clean);
    gast(4, clean);
    heim(5);
    // Since the import one pass left the register and another number was given twice.
    d->exec(QStringLiteral("DELETE FROM PASS WHERE PASSNR = 70002"));
    d->pass(70011, d->value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt(), QStringLiteral("Doppelt"));
    open();

    // The transfer runs without a modal dialog here; its refusals are only seen through the
    // protocol view.
    Click(win->acMeldungenUebertragen);
    QString protocol;
    AppFixture::whenModal<TfrProtokoll>([&](TfrProtokoll *dialog) {
        protocol = dialog->reProtokoll->toPlainText();
        dialog->reject();
    });
    Click(win->acProtokollAnsicht);

    const QString refused = QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: %2");
    // The protocol has exactly one line for each refused pairing, in round order. Round 5 has only
    // a home report that was never released, so it has no line.
    EXPECT_EQ(protocol.split(QLatin1Char('\n')),
              (QStringList{refused.arg(w[1]).arg(QStringLiteral("Ergebnismeldung existiert bereits.")),
                           refused.arg(w[2]).arg(QStringLiteral("Die PassNr 70002 existiert nicht.")),
                           refused.arg(w[3]).arg(QStringLiteral("Die PassNr 70011 ist mehrfach vergeben."))}));
    // Round 4 went over; round 5 waits for its release without a line.
    EXPECT_EQ(d->value(QStringLiteral("SELECT ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {w[4]}).toInt(), 2);
    EXPECT_EQ(listed(), (QList<int>{1, 2, 3, 5}));
}

TEST_F(PoolWindow, PairingReportAsPreviewAndPdf)
{
    // Round 2's reports differ, so the pairing report has a home and a guest report to set side by
    // side.
    heim(2);
    gast(2, kOtherLines);
    open();

    QString preview;
    // The preview is exported to PDF under a fixed report name and read back before the dialog is
    // rejected.
    AppFixture::whenModal<ReportPreview>([&](ReportPreview *p) {
        p->exportPdf();
        preview = PdfText(ReportExportFile(PDFExportPath, QStringLiteral("PoolErgebnisPaarung"), QStringLiteral(".pdf")));
        p->reject();
    });
    Click(win->acErgebnisPaarungDrucken);
    EXPECT_TRUE(preview.contains(QStringLiteral("Meldung der Heim-Mannschaft"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("Meldung der Gast-Mannschaft")));

    Click(win->acErgebnisPaarungPDF);
    // The discipline's slash does not lead the file into a folder.
    const QString pdf = LocalPath(PDFExportPath) + QStringLiteral("Differenz2026-LG_Auflage(2)7001-7002.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const QString text = PdfText(pdf);
    // 765.5 is the home report's total for the home team, and 764.5 is the guest report's total
    // for it, where pass 70002 has 379 rings.
    for (const QString &expected : {QStringLiteral("Meldung der Heim-Mannschaft (Verein 7001)"),
                                    QStringLiteral("Meldung der Gast-Mannschaft (Verein 7002)"),
                                    QStringLiteral("SV Nord 1 - SV Süd 1"), QStringLiteral("Nord2, Max"),
                                    QStringLiteral("379"), QStringLiteral("765,5"), QStringLiteral("764,5")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(PoolWindow, MissingSendersAreThePairingsWithOneReport)
{
    // Round 1 has both reports, round 2 only the home report, round 3 only the guest report, and
    // rounds 4 and 5 none, so just two rows are expected.
    heim(1);
    gast(1);
    heim(2);
    gast(3);
    // Asks the stored procedure directly for the season, ordered by pairing so that the rows match
    // the expected array by index.
    const auto rows = d->rows(QStringLiteral("SELECT WETTKAMPF_ID, HEIM_VEREINNR, GAST_VEREINNR, DURCHGANG, HEIM_RINGE, GAST_RINGE, "
                                             "HEIM_MANNSCHAFTSNR, GAST_MANNSCHAFTSNR, SAISON_ID, HEIM_VEREIN, GAST_VEREIN, "
                                             "NICHTGESENDET FROM WERHATNICHTGESENDET(:P1) ORDER BY WETTKAMPF_ID"), {saison});
    ASSERT_EQ(rows.size(), 2);
    const struct {
        int round, nichtGesendet;
    } expected[] = {{2, 7002}, {3, 7001}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &r = rows[i];
        EXPECT_EQ(r.value(QStringLiteral("WETTKAMPF_ID")).toInt(), w[expected[i].round]);
        EXPECT_EQ(r.value(QStringLiteral("NICHTGESENDET")).toInt(), expected[i].nichtGesendet);
        EXPECT_EQ(r.value(QStringLiteral("HEIM_VEREINNR")).toInt(), 7001);
        EXPECT_EQ(r.value(QStringLiteral("GAST_VEREINNR")).toInt(), 7002);
        EXPECT_EQ(r.value(QStringLiteral("HEIM_VEREIN")).toString(), QStringLiteral("SV Nord"));
        EXPECT_EQ(r.value(QStringLiteral("GAST_VEREIN")).toString(), QStringLiteral("SV Süd"));
        EXPECT_EQ(r.value(QStringLiteral("HEIM_MANNSCHAFTSNR")).toInt(), 1);
        EXPECT_EQ(r.value(QStringLiteral("SAISON_ID")).toInt(), saison);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("HEIM_RINGE")).toDouble(), 765.5);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("GAST_RINGE")).toDouble(), 379.5);
    }
    // Another season's pool is not asked about.
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM WERHATNICHTGESENDET(:P1)"), {saison + 1}).toInt(), 0);
}

TEST_F(PoolWindow, MissingSendersReportReadsThePoolAnewEachTime)
{
    heim(2);
    open();
    // Runs the report from the window each time and returns the text of its exported PDF. The
    // handler is registered again for every call.
    auto print = [this] {
        QString text;
        AppFixture::whenModal<ReportPreview>([&](ReportPreview *p) {
            p->exportPdf();
            text = PdfText(ReportExportFile(PDFExportPath, QStringLiteral("WerhatNichtGesendet"), QStringLiteral(".pdf")));
            p->reject();
        });
        Click(win->acWerhatNichtGesendet);
        return text;
    };
    const QString first = print();
    EXPECT_TRUE(first.contains(QStringLiteral("Paarungen mit nur einer Meldung: 1"))) << first.toStdString();
    // A report added after the window was opened has to appear in the next printout, so the
    // procedure is asked each time.
    gast(3);
    const QString second = print();
    EXPECT_TRUE(second.contains(QStringLiteral("Paarungen mit nur einer Meldung: 2"))) << second.toStdString();
    // Printing the report leaves the pool window open.
    EXPECT_TRUE(win->isVisible());
}

TEST_F(PoolWindow, MainWindowActionOpensThePoolModally)
{
    // Registers the main window's action openers, so that the pool's action name can be checked.
    RegisterWindowOpeners();
    ASSERT_TRUE(HasActionOpener(QStringLiteral("acImportMLDs")));
    bool shown = false;
    AppFixture::whenModal<TfrImportMeldungen>([&](TfrImportMeldungen *pool) {
        shown = true;
        // The modal pool has to open at the top-left corner with a size of 1020 by 733.
        EXPECT_EQ(pool->pos(), QPoint(0, 0));
        EXPECT_EQ(pool->size(), QSize(1020, 733));
        pool->close();
    });
    ShowModalForm<TfrImportMeldungen>(kRechtJeder);
    EXPECT_TRUE(shown);
}

// The pool at the keyboard, opened modally as the main window opens it: Tab reaches each half,
// Ctrl+G there releases that club's report and moves on to the next pairing, "Meldungen
// übernehmen" from the menu (Alt with its title's letter, the arrow keys, Enter) moves the
// released reports into the result entry, Ctrl+F4 closes the window.
TEST_F(PoolWindow, ReportsAreReleasedAndTransferredByKeysAlone)
{
    const int h2 = heim(2);
    const int g2 = gast(2, kOtherLines);
    const int h1 = heim(1);
    const int g1 = gast(1, kOtherLines);
    // Sends each key to the open popup menu if there is one, and to the focused widget otherwise,
    // then lets the events settle.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing takes key " << key;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        Settle();
    };
    // Tab until the focus is within the area.
    const auto tabInto = [&](QWidget *area) {
        // At most 80 Tabs; if the focus never reaches the area, the assertion below names the
        // area.
        for (int tabs = 0; tabs < 80 && !area->isAncestorOf(QApplication::focusWidget()); ++tabs)
            press(Qt::Key_Tab);
        ASSERT_TRUE(area->isAncestorOf(QApplication::focusWidget())) << "Tab does not reach " << area->objectName().toStdString();
    };
    const auto wettkampf = [](TfrImportMeldungen *pool) { return pool->qrMaster->value(QStringLiteral("WETTKAMPF_ID")).toInt(); };

    bool shown = false;
    AppFixture::whenModal<TfrImportMeldungen>([&](TfrImportMeldungen *pool) {
        shown = true;
        QApplication::setActiveWindow(pool);
        Settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // The round-2 pairing was inserted first and comes first in the list.
        ASSERT_EQ(wettkampf(pool), w[2]);

        ASSERT_NO_FATAL_FAILURE(tabInto(pool->H.grHeim->parentWidget()));
        // Ctrl+G in the home half releases the home report of round 2 and takes the release from
        // its guest report.
        press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(freigabe(h2), QStringLiteral("J"));
        EXPECT_EQ(freigabe(g2), QStringLiteral("N"));
        ASSERT_EQ(wettkampf(pool), w[1]) << "the list moves on";

        ASSERT_NO_FATAL_FAILURE(tabInto(pool->G.grGast->parentWidget()));
        // In the guest half, the same keys release the guest report of round 1, the pairing the
        // list has moved on to.
        press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(freigabe(g1), QStringLiteral("J"));
        EXPECT_EQ(freigabe(h1), QStringLiteral("N"));

        // The second menu title has to carry the transfer action as its fourth entry, so that the
        // arrow keys below can reach it.
        QAction *title = pool->menuBar()->actions().value(1);
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->menu()->actions().value(3), pool->acMeldungenUebertragen);
        // Alt with the title's underlined letter opens that menu, and the check after it makes
        // sure the popup is open.
        const QKeySequence alt = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(alt.isEmpty()) << title->text().toStdString();
        press(alt[0].key(), alt[0].keyboardModifiers());
        ASSERT_EQ(QApplication::activePopupWidget(), title->menu());
        for (int down = 0; down < 8 && title->menu()->activeAction() != pool->acMeldungenUebertragen; ++down)
            press(Qt::Key_Down);
        ASSERT_EQ(title->menu()->activeAction(), pool->acMeldungenUebertragen);
        press(Qt::Key_Return);

        // The tooltip of the close action has to name Ctrl+F4 in the platform's own text.
        EXPECT_TRUE(pool->acBeenden->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_F4).toString(QKeySequence::NativeText)))
            << pool->acBeenden->toolTip().toStdString();
        press(Qt::Key_F4, Qt::ControlModifier);
        // If the pool is still the modal window after Ctrl+F4, it is closed here, so ShowModalForm
        // returns and the test can finish.
        if (QApplication::activeModalWidget() == pool) {
            ADD_FAILURE() << "Ctrl+F4 left the pool open";
            pool->close();
        }
    });
    ShowModalForm<TfrImportMeldungen>(kRechtJeder);
    ASSERT_TRUE(shown);

    // Each pairing carries the rings of the report that was released, and says which one it was.
    const auto report = [this](int round) {
        return d->rows(QStringLiteral("SELECT HEIM_RINGE, ERFASSUNGSMETHODE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"),
                       {w[round]})
            .value(0);
    };
    // Round 2 carries the home report's 765.5. Round 1 carries the guest report's total for the
    // home team, 385.5 + 379 = 764.5, from kOtherLines.
    EXPECT_DOUBLE_EQ(report(2).value(QStringLiteral("HEIM_RINGE")).toDouble(), 765.5);
    EXPECT_EQ(report(2).value(QStringLiteral("ERFASSUNGSMETHODE")).toInt(), 3) << "the home report";
    EXPECT_DOUBLE_EQ(report(1).value(QStringLiteral("HEIM_RINGE")).toDouble(), 764.5);
    EXPECT_EQ(report(1).value(QStringLiteral("ERFASSUNGSMETHODE")).toInt(), 4) << "the guest report";
}

TEST_F(PoolWindow, FetchingFromTheMailboxOpensTheDownloadOverThePool)
{
    bool poolShown = false, downloadShown = false;
    AppFixture::whenModal<TfrImportMeldungen>([&](TfrImportMeldungen *pool) {
        poolShown = true;
        // Registered inside the pool's handler, so it answers the download dialog that the click
        // below opens on top of the pool.
        AppFixture::whenModal<TfrDownloadMeldungen>([&](TfrDownloadMeldungen *download) {
            // The download dialog counts as shown only if it is modal and its download action is
            // enabled.
            downloadShown = download->isModal() && download->acDownload->isEnabled();
            download->close();
        });
        Click(pool->acOfflineMeldungenImportieren);
        EXPECT_TRUE(pool->isVisible()) << "the pool stays open below the download";
        pool->close();
    });
    ShowModalForm<TfrImportMeldungen>(kRechtJeder);
    EXPECT_TRUE(poolShown);
    EXPECT_TRUE(downloadShown);
}

// A pairing with only the guest club's report shows its rings in the German form on the right,
// right after the import that brought it as at the next opening of the window.
TEST_F(PoolWindow, RingsOfAGuestOnlyReportAreGermanRightAfterTheImport)
{
    const QString folder = MldImport::ImportRoot() + MldImport::SeasonFolderName(QStringLiteral("RWK 2025/26"), 2026);
    QDir().mkpath(folder);
    // Only club 7002 sends, for round 2. Its home lines add up to 385.5 + 437.5 = 823.0 and its
    // guest lines to 379.5 + 378.5 = 758.0, again with both decimal marks.
    const QStringList lines = {QStringLiteral("RWK;7002;Hans Müller;2;10.10.2025 19:30;%1;;;N;N;1;").arg(w[2]),
                               QStringLiteral("H;70001;Nord1;385.5;N;J;J"), QStringLiteral("H;70002;Nord2;437,5;N;J;J"),
                               QStringLiteral("G;70011;Süd1;379,5;N;J;J"), QStringLiteral("G;70012;Süd2;378.5;N;J;J")};
    WriteBytes(folder + QStringLiteral("/gast2.mld"), ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    open();
    AppFixture::whenModal<ReportPreview>([](ReportPreview *preview) { preview->reject(); });
    AppFixture::whenModal<TfrProtokoll>([](TfrProtokoll *dialog) { dialog->accept(); });
    Click(win->acImportMLDFiles);
    ASSERT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "the file was read";

    // The same checks run right after the import and again on a window built anew, which reads the
    // pool from the database.
    for (const char *when : {"nach dem Import", "beim nächsten Öffnen"}) {
        SCOPED_TRACE(when);
        if (std::string(when) != "nach dem Import") {
            delete win;
            open();
        }
        show(2);
        ASSERT_EQ(win->H.header->rowCount(), 0) << "no home report";
        ASSERT_EQ(win->G.header->rowCount(), 1);
        // The totals have to be shown with a comma and one decimal place, the German form.
        EXPECT_EQ(win->G.edHeimRinge->text(), QStringLiteral("823,0"));
        EXPECT_EQ(win->G.edGastRinge->text(), QStringLiteral("758,0"));
        // None of the ring cells in the two grids of the guest report may show a point as its
        // decimal mark.
        for (DbGrid *grid : {win->G.grHeim, win->G.grGast}) {
            const int column = grid->columnOf(QStringLiteral("RINGE"));
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QString shown = grid->model()->index(row, column).data().toString();
                EXPECT_FALSE(shown.contains(QLatin1Char('.'))) << grid->objectName().toStdString() << " " << shown.toStdString();
            }
        }
    }
}

} // namespace

