// The shooter evaluation: the season history of a pass number, its team mates, the voiding of
// a result with its reason, the report, and the window as the user drives it.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "AuswertungSchuetze.h"
#include "AuswertungSchuetzeData.h"
#include "CheckModule.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "ErgebnisMeldung.h"
#include "Errors.h"
#include "FRPrint.h"
#include "LeagueData.h"
#include "ListBase.h"
#include "NumEdit.h"
#include "Pruefungsergebnis.h"
#include "TwoLeagueSeason.h"
#include "Wexllib.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

namespace {

// ---------------------------------------------------------------- history and voiding

class SchuetzeHistory : public TwoLeagueSeason
{
protected:
    // Reads one column of the report header with the given id. The column name is formatted into
    // the SQL text because only values are bound, as :P1.
    QVariant header(const QString &column, int headerId)
    {
        return data.value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1").arg(column),
                          {headerId});
    }
    // Returns the rings, the changed flag and the change reason of one result row, taken from the
    // first row the query returns.
    QVariantMap row(int id)
    {
        return data.rows(QStringLiteral("SELECT RINGE, GEAENDERT, AENDERUNGSGRUND FROM ERGEBNISMELDUNG WHERE "
                                        "ERGEBNISMELDUNG_ID = :P1"),
                         {id})
            .value(0);
    }
};

TEST_F(SchuetzeHistory, EachRowNamesItsTeamInOrderOfDayAndRound)
{
    // Two teams in one season: Oberliga at home, Kreisliga group B away, in this order of days.
    start(b, 2, 280.0, "N", "J", "J", 'G');
    start(o, 1, 290.0);
    // The rows are looked up by pass number and season; 70001 is the shooter the fixture's start()
    // enters.
    const auto rows = SchuetzeWettkampfInfo(db.connection(), 70001, saison);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].durchgangNr, 1);
    EXPECT_EQ(rows[0].liga, QStringLiteral("Oberliga 1"));
    EXPECT_EQ(rows[0].mannschaft, QStringLiteral("SV Nord 1"));
    EXPECT_EQ(rows[0].mannschaftId, o.nord);
    EXPECT_EQ(rows[1].liga, QStringLiteral("Kreisliga 2"));
    EXPECT_EQ(rows[1].mannschaft, QStringLiteral("SV Nord 3"));
    // The second start was made on the 'G' side, so the team given is the guest team of that
    // match.
    EXPECT_EQ(rows[1].mannschaftId, b.nord) << "the guest side's team";
    EXPECT_DOUBLE_EQ(rows[1].ringe, 280.0);
    // Another season and a pass with no starts both give an empty list rather than an error.
    EXPECT_TRUE(SchuetzeWettkampfInfo(db.connection(), 70001, saison + 100).empty()) << "another season";
    EXPECT_TRUE(SchuetzeWettkampfInfo(db.connection(), 70999, saison).empty()) << "an unknown pass";
}

TEST_F(SchuetzeHistory, VoidingSetsZeroAndReasonAndLowersTheTeamOnlyWhenItCounted)
{
    // Each case gives the MW flag of the row to be voided and how far the home total must fall. A
    // scoring row ('J') takes its 290 rings with it; a non-scoring row ('N') leaves the total as
    // it was.
    const struct {
        const char *mw;
        double teamDrop;
    } cases[] = {{"J", 290.0}, {"N", 0.0}};
    // Each case gets its own round, so the two voided rows lie in different reports.
    int durchgang = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mw);
        const int id = start(o, durchgang++, 290.0, "N", "J", c.mw);
        // This is the report header the start just created.
        const int report = lastHeader;
        // A second home shooter with 270 rings keeps the total from being the voided row alone.
        // durchgang has already been raised, so the passes are 70102 and 70103, one per case.
        data.start(report, data.pass(70100 + durchgang, nordVerein, "Mit", "Schütze"), 'H', 270.0);
        // The report is marked verified first, so the check below shows that voiding leaves the
        // mark in place.
        data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = :P1"), {report});
        // This is the home total before voiding; afterwards it is compared against this value
        // minus the case's drop.
        const double before = header(QStringLiteral("HEIM_RINGE"), report).toDouble();

        EXPECT_TRUE(RingeLoeschen(db.connection(), id, QStringLiteral("Falsche Scheibe")));
        const QVariantMap voided = row(id);
        EXPECT_DOUBLE_EQ(voided.value(QStringLiteral("RINGE")).toDouble(), 0.0);
        EXPECT_EQ(voided.value(QStringLiteral("GEAENDERT")).toString(), QStringLiteral("J"));
        EXPECT_EQ(voided.value(QStringLiteral("AENDERUNGSGRUND")).toString(), QStringLiteral("Falsche Scheibe"));
        EXPECT_DOUBLE_EQ(header(QStringLiteral("HEIM_RINGE"), report).toDouble(), before - c.teamDrop);
        EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), report).toString(), QStringLiteral("J")) << "stays verified";
    }
}

TEST_F(SchuetzeHistory, ReasonsAreRefusedBeyondTheColumnAndUnknownRowsChangeNothing)
{
    const int id = start(o, 1, 290.0);
    // The reason has exactly kAenderungsgrundLaenge characters. One character more throws
    // AppError, and the row keeps its 290 rings and 'N' flag.
    const QString longest(kAenderungsgrundLaenge, QLatin1Char('x'));
    EXPECT_THROW(RingeLoeschen(db.connection(), id, longest + QLatin1Char('x')), AppError);
    EXPECT_DOUBLE_EQ(row(id).value(QStringLiteral("RINGE")).toDouble(), 290.0) << "nothing changed";
    EXPECT_EQ(row(id).value(QStringLiteral("GEAENDERT")).toString(), QStringLiteral("N"));
    // An id that matches no row returns false instead of throwing, even with an empty reason.
    EXPECT_FALSE(RingeLoeschen(db.connection(), id + 1000, QString()));
    EXPECT_TRUE(RingeLoeschen(db.connection(), id, longest));
    EXPECT_EQ(row(id).value(QStringLiteral("AENDERUNGSGRUND")).toString(), longest);
    // The description is read after voiding, so it shows the stored 0 rings. The date is round 1's
    // day formatted as dd.MM.yyyy.
    EXPECT_EQ(RingeLoeschenZiel(db.connection(), id),
              QStringLiteral("Schütze 70001-Huber, Anna\nDurchgang 1 am %1, Oberliga 1, SV Nord 1: 0 Ringe")
                  .arg(dayOf(1).toString(QStringLiteral("dd.MM.yyyy"))));
}

// ---------------------------------------------------------------- the window

class EvaluationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        // The check module is kept for the fixture's whole life; the check-result test below adds
        // a message to it through dmCheck.
        check = CreateCheckModule(*app.dm);
        area.use(10);
        area.resize(1200, 800);
        area.show();

        saison = data.saison(QStringLiteral("RWK 2025"));
        const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 2);
        const int gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
        nord = data.verein(7001, QStringLiteral("SV Nord"));
        sued = data.verein(7002, QStringLiteral("SV Süd"));
        nord1 = data.mannschaft(gruppe, nord, 1, 1);
        sued1 = data.mannschaft(gruppe, sued, 1, 2);
        huber = data.pass(70001, nord, QStringLiteral("Huber"), QStringLiteral("Anna"));
        maier = data.pass(70002, nord, QStringLiteral("Maier"), QStringLiteral("Bernd"));
        gast = data.pass(70003, sued, QStringLiteral("Gast"), QStringLiteral("Carla"));
        // Round d is played on 2025-10-01 plus 7*d days, giving 08.10.2025 and 15.10.2025. Huber
        // has 281 and 282 rings, Maier 271 and 272, both at home; Gast has 261 and 262 as the
        // guest. reports and rows are filled in round order.
        for (int d = 1; d <= 2; ++d) {
            const int report = data.header(data.wettkampf(gruppe, d, QDate(2025, 10, 1).addDays(7 * d), nord1, sued1));
            reports.push_back(report);
            rows.push_back(data.start(report, huber, 'H', 280.0 + d));
            data.start(report, maier, 'H', 270.0 + d);
            data.start(report, gast, 'G', 260.0 + d);
        }
        // The season is inserted after the data module opened its queries, so the active-season
        // query is refreshed and placed on it before any window reads it.
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
    }
    void TearDown() override
    {
        area.release(WindowArea::Ending::Delete);
        // The print report hook is reset to empty so that a hook set during one test does not
        // reach the next.
        SetPrintReportHook({});
    }

    static void shoot(TfrAuswertungSchutzen *w, const QString &name)
    {
        // The folder is created first, because saving the grabbed image would fail in a folder
        // that does not exist. TNX_SCREENSHOT_DIR falls back to the temp folder.
        QDir().mkpath(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).path());
        w->grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(name));
    }
    static QStringList column(EditableQuery *q, const QString &name)
    {
        QStringList values;
        // All rows are fetched first, so fetchedRows() counts every row of the query and not just
        // the first batch.
        q->fetchAll();
        for (int r = 0; r < q->fetchedRows(); ++r)
            values << q->valueAt(r, q->columnIndex(name)).toString();
        return values;
    }
    static void doubleClickRow(DbGrid *grid, int row)
    {
        // The click goes to the centre of the row's SCHUETZE cell on the grid's viewport, where
        // the grid receives mouse events.
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->columnOf(QStringLiteral("SCHUETZE"))));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    AppFixture app;
    std::unique_ptr<TdmCheck> check;
    WindowArea area;
    LeagueData data{app.dm->coTNLX};
    // These ids are 0 until SetUp fills them.
    int saison = 0, nord = 0, sued = 0, nord1 = 0, sued1 = 0, huber = 0, maier = 0, gast = 0;
    // reports[i] and rows[i] belong to round i+1; rows holds Huber's result rows.
    std::vector<int> reports, rows;
};

TEST_F(EvaluationWindow, OpenedFromTheMainWindowTheDistrictPrefixIsTypedOn)
{
    TfrAuswertungSchutzen *w = ShowAuswertungSchuetzeListe();
    ASSERT_NE(w, nullptr);
    // The prefix comes pre-selected, so a plain keystroke would replace it.
    EXPECT_EQ(w->edPassNr->text(), QStringLiteral("70")) << "district 7";
    EXPECT_EQ(w->edPassNr->selectedText(), QStringLiteral("70"));
    EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze"));
    EXPECT_EQ(w->lbSchuetzen->text(), TfrAuswertungSchutzen::kHinweis);

    w->edPassNr->setFocus();
    // The cursor is placed after the prefix, so typing 001 extends 70 to 70001 instead of
    // replacing the selection.
    w->edPassNr->setCursorPosition(2);
    QTest::keyClicks(w->edPassNr, QStringLiteral("001"));
    QTest::keyClick(w->edPassNr, Qt::Key_Return);
    // The label format is the pass number and name, then five spaces, then "Startberechtigt für"
    // with the club's number and name.
    EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze 70001-Huber, Anna     Startberechtigt für 7001-SV Nord"));
    // Huber's two rounds are listed in round order, and the cursor starts on round 1.
    EXPECT_EQ(column(w->qr1, QStringLiteral("RINGE")), (QStringList{QStringLiteral("281"), QStringLiteral("282")}));
    EXPECT_EQ(column(w->qr1, QStringLiteral("MANNSCHAFT")).value(0), QStringLiteral("SV Nord 1"));
    EXPECT_EQ(w->qr1->currentRow(), 0);
    // The lower grid lists the current round's home team only, so Gast's guest row does not
    // appear.
    EXPECT_EQ(column(w->qrDurchgangSchuetzen, QStringLiteral("RINGE")), (QStringList{QStringLiteral("281"), QStringLiteral("271")}))
        << "the first match's home team, the shooter included";
    shoot(w, QStringLiteral("AuswertungSchuetze.png"));

    // The navigation follows into the lower grid.
    w->acLetzter->trigger();
    // Moving to the last history row, round 2, reloads the lower grid with that round's 282 and
    // 272.
    EXPECT_EQ(w->qr1->currentRow(), 1);
    EXPECT_EQ(column(w->qrDurchgangSchuetzen, QStringLiteral("RINGE")), (QStringList{QStringLiteral("282"), QStringLiteral("272")}));

    // A double-click on a team mate evaluates him in the same window.
    doubleClickRow(w->gr2, 1);
    EXPECT_EQ(w->edPassNr->GetNumber(), 70002);
    EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze 70002-Maier, Bernd     Startberechtigt für 7001-SV Nord"));
    EXPECT_EQ(column(w->qr1, QStringLiteral("RINGE")), (QStringList{QStringLiteral("271"), QStringLiteral("272")}));
}

TEST_F(EvaluationWindow, UnknownPassShowsNothingBehindTheLabels)
{
    TfrAuswertungSchutzen *w = ShowAuswertungSchuetzeListe();
    ASSERT_NE(w, nullptr);
    // The prefix is selected so that the typed 70999 replaces it.
    w->edPassNr->selectAll();
    QTest::keyClicks(w->edPassNr, QStringLiteral("70999"));
    w->acFiltern->trigger();
    // An unknown pass keeps the label's frame, with the name and club parts left empty.
    EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze 70999-     Startberechtigt für "));
    EXPECT_TRUE(w->qr1->isEmpty());
    EXPECT_TRUE(w->qrDurchgangSchuetzen->isEmpty());

    // Nothing to void: no question, no change.
    w->acRingeLoeschen->trigger();
    // On failure, every text the scripted user was shown is listed.
    EXPECT_TRUE(app.user.shown.empty()) << app.user.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(EvaluationWindow, ModalFromTheResultEntryOrCheckListVoidsTheHistoryRow)
{
    // This is the round-2 home total before voiding; the voided 282 rings must come off it.
    const double homeBefore =
        data.value(QStringLiteral("SELECT HEIM_RINGE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"), {reports[1]}).toDouble();
    bool seen = false;
    // The handler runs when the evaluation opens modally, inside the F4 key press further down,
    // before that key press returns.
    AppFixture::whenModal<TfrAuswertungSchutzen>([&](TfrAuswertungSchutzen *w) {
        seen = true;
        // A failed assertion returns from here; the window still closes.
        [&] {
            EXPECT_EQ(w->lbKommentar->text(), QStringLiteral("Schütze 70001-Huber, Anna     Startberechtigt für 7001-SV Nord"));
            // This moves to Huber's round-2 history row (282 rings), the row the voiding below
            // acts on.
            w->acNaechster->trigger();

            // Cancelled: nothing changes.
            w->acRingeLoeschen->trigger();
            // No text answer is queued, so the reason prompt is cancelled. One input has been
            // recorded, and the rings are still 282.
            ASSERT_EQ(app.user.texts(QStringLiteral("input")).size(), 1);
            EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("RINGE")).toDouble(), 282.0);

            // Chosen from the team-mates grid on Maier's row: it is still Huber's second round, and the prompt says so.
            w->gr2->setFocus();
            // Row 1 of the team-mates grid is Maier's.
            w->gr2->setCurrentIndex(w->gr2->model()->index(1, w->gr2->columnOf(QStringLiteral("SCHUETZE"))));
            // Each later trigger takes one queued answer in turn. The 51-character reason is
            // refused with an error, and then "Doppelt erfasst" is taken.
            app.user.textAnswers.push_back(QString(51, QLatin1Char('y')));
            app.user.textAnswers.push_back(QStringLiteral("Doppelt erfasst"));
            ASSERT_TRUE(w->gr2->actions().contains(w->acRingeLoeschen)) << "the team-mates grid's context menu";
            w->acRingeLoeschen->trigger();
            EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1) << "a reason longer than the column";
            w->acRingeLoeschen->trigger();
            const QStringList prompts = app.user.texts(QStringLiteral("input"));
            // Three prompts in all: the cancelled one, the refused one and the accepted one.
            ASSERT_EQ(prompts.size(), 3);
            // The prompt names Huber's round 2 although the cursor stands on Maier's row in the
            // team-mates grid.
            EXPECT_TRUE(prompts.last().startsWith(QStringLiteral("Schütze 70001-Huber, Anna\nDurchgang 2 am 15.10.2025, Kreisliga 1, SV Nord 1: 282 Ringe")))
                << prompts.last().toStdString();
            EXPECT_TRUE(prompts.last().contains(QStringLiteral("Grund für das löschen der Ringe")));
            // The history grid stays on row 1 and already shows the voided values without another
            // filter run.
            EXPECT_EQ(w->qr1->currentRow(), 1);
            EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("RINGE")).toDouble(), 0.0);
            EXPECT_EQ(w->qr1->text(QStringLiteral("GEAENDERT")), QStringLiteral("J"));
            EXPECT_EQ(w->qr1->text(QStringLiteral("AENDERUNGSGRUND")), QStringLiteral("Doppelt erfasst"));
            shoot(w, QStringLiteral("AuswertungSchuetzeGeloescht.png"));
        }();
        w->acAbbrechen->trigger();
    });
    // The result entry shows the round-2 report; "Auswertung Schütze" (F4 in the grid) evaluates
    // the shooter of the row the cursor stands on.
    TfrErgebnisMeldung entry;
    entry.resize(1366, 768);
    entry.show();
    Activate(&entry);
    QTest::qWait(50);
    // The test expects round 2 to be selected after F7 in the match grid.
    QTest::keyClick(entry.grWettkampf, Qt::Key_F7);
    ASSERT_EQ(entry.cbDurchgang->currentText(), QStringLiteral("2"));
    // Round 2 has two home rows, Huber's and Maier's.
    ASSERT_EQ(entry.qrHErgebnisMeldung->rowCount(), 2);
    entry.grH->setFocus();
    entry.grH->setCurrentIndex(entry.grH->model()->index(0, entry.grH->columnOf(QStringLiteral("RINGE"))));
    // The cursor is on row 0, checked to be pass 70001, so F4 evaluates Huber.
    ASSERT_EQ(entry.qrHErgebnisMeldung->value(QStringLiteral("TEMP_PASSNR")).toInt(), 70001);
    QTest::keyClick(entry.grH, Qt::Key_F4);
    // seen shows that the modal handler ran during the key press.
    EXPECT_TRUE(seen);
    // Back in the result entry, the report shows its rings without the voided ones.
    EXPECT_DOUBLE_EQ(entry.findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().toDouble(), homeBefore - 282.0);
    EXPECT_DOUBLE_EQ(entry.qrHErgebnisMeldung->value(QStringLiteral("RINGE")).toDouble(), 0.0);
    // Round 1's row keeps its 281 rings: only the chosen round was voided.
    EXPECT_EQ(data.value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1"), {rows[0]}).toDouble(), 281.0);
    EXPECT_EQ(data.value(QStringLiteral("SELECT RINGE FROM ERGEBNISMELDUNG WHERE TEMP_PASSNR = 70002 AND ERGEBNISHEADER_ID = :P1"),
                         {reports[1]})
                  .toDouble(),
              272.0)
        << "the team mate's row stays";
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT HEIM_RINGE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"), {reports[1]}).toDouble(),
        homeBefore - 282.0);
}

TEST_F(EvaluationWindow, CheckResultListOpensTheEvaluationOfTheMessagesShooter)
{
    // The message names pass 70003, and that pass number decides which shooter the evaluation
    // opens for.
    dmCheck->AddMsgItem(2, QStringLiteral("Schütze"), 70003);
    TfrPruefungsergebnis *list = ShowPruefungsergebnis();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->acAuswertungSchuetzen->isEnabled());
    QString comment;
    AppFixture::whenModal<TfrAuswertungSchutzen>([&](TfrAuswertungSchutzen *w) {
        comment = w->lbKommentar->text();
        w->acAbbrechen->trigger();
    });
    // The cursor is set on the message cell of the only row before the action is triggered.
    list->sgPruefungsergebnis->setCurrentCell(0, TfrPruefungsergebnis::colMeldung);
    list->acAuswertungSchuetzen->trigger();
    EXPECT_EQ(comment, QStringLiteral("Schütze 70003-Gast, Carla     Startberechtigt für 7002-SV Süd"));
}

TEST_F(EvaluationWindow, ReportPrintedToPdfReadsBack)
{
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    // The template is copied into the home folder's FRReports directory so that printing can find
    // it there.
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfAuswertungSchuetze.fr3"), templates + QStringLiteral("/rfAuswertungSchuetze.fr3"));
    InstallPrintReportFormular();
    // Round 2 is voided with a reason before the window opens, so the printed report must show
    // "Falscher Stand".
    RingeLoeschen(app.dm->coTNLX, rows[1], QStringLiteral("Falscher Stand"));
    TfrAuswertungSchutzen *w = ShowAuswertungSchuetzeListe();
    ASSERT_NE(w, nullptr);
    w->edPassNr->SetNumber(70001);
    w->acFiltern->trigger();
    w->Print(PrintMode::Pdf);

    QString pdf;
    // The loop keeps the last PDF the search finds below the home folder.
    for (QDirIterator it(app.home.file(QString()), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        pdf = it.next();
    ASSERT_FALSE(pdf.isEmpty()) << app.user.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo(pdf).fileName() == QStringLiteral("AuswertungSchütze.pdf")) << pdf.toStdString();
    QProcess pdftotext;
    // pdftotext with -layout writes the text to standard output ("-"), so no file is left behind.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(10000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // 08.10.2025 and 281 are round 1's date and rings. "Anzahl Wettkämpfe: 2" still counts the
    // voided round.
    for (const QString &expected : {QStringLiteral("Auswertung des Schützen"), QStringLiteral("70001 Huber, Anna"),
                                    QStringLiteral("08.10.2025"), QStringLiteral("281"), QStringLiteral("Kreisliga 1"),
                                    QStringLiteral("SV Nord 1"), QStringLiteral("Falscher Stand"), QStringLiteral("Anzahl Wettkämpfe: 2")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

} // namespace
