// The week's result tables of the result-entry window: previews and PDF files with their titles,
// publishing on the test FTP server, the fixed-width result list against its golden file, and
// the team averages and start counts.
#include "DM0.h"
#include "ErgebnisMeldung.h"
#include "Errors.h"
#include "Ergebnistabellen.h"
#include "FRPrint.h"
#include "FTPTransfer.h"
#include "FtpTestServer.h"
#include "PdfText.h"
#include "Readini.h"
#include "ReportFormular.h"
#include "ReportWindowTest.h"
#include "TempHome.h"
#include "WidgetDriver.h"
#include "Wexllib.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Drive;
using namespace Ergebnistabellen;

namespace {

// ---------------------------------------------------------------- names and folders

TEST(ErgebnistabellenNames, TitleWeekAndFileName)
{
    // 30.12.2024 is a Monday, so the week runs from that Monday to Sunday 05.01.2025 and crosses
    // the year end; the next check feeds in that Sunday and still gets 30.12.2024 back as the
    // start.
    const Woche w = WocheVon(QDate(2024, 12, 30));
    EXPECT_EQ(w.von, QDate(2024, 12, 30));
    EXPECT_EQ(w.bis, QDate(2025, 1, 5));
    EXPECT_EQ(WocheVon(QDate(2025, 1, 5)).von, QDate(2024, 12, 30)) << "a Sunday belongs to the week before";
    // The round number is padded to two digits (3 becomes "03"), the discipline follows "RWK-",
    // and the date is written as dd.MM.yyyy.
    EXPECT_EQ(BuildErgebnistabelleTitle(3, QStringLiteral("LG"), QDate(2024, 11, 17)),
              QStringLiteral("03. RWK-LG vom 17.11.2024"));
    EXPECT_EQ(BuildErgebnistabelleTitle(12, QStringLiteral("LP"), QDate(2025, 1, 5)),
              QStringLiteral("12. RWK-LP vom 05.01.2025"));
    // The short form appends " (Kf) " and the long form " (Lf) ", each followed by the addition;
    // with an empty addition the trailing space stays, which is why published names later end in "
    // .pdf".
    EXPECT_EQ(PublishedBaseName(QStringLiteral("03. RWK-LG vom 17.11.2024"), true, QString()),
              QStringLiteral("03. RWK-LG vom 17.11.2024 (Kf) "));
    EXPECT_EQ(PublishedBaseName(QStringLiteral("T"), false, QStringLiteral("(korrigiert)")), QStringLiteral("T (Lf) (korrigiert)"));
    // The season is named by its two calendar years, so sport year 2025 gives "2024_2025".
    EXPECT_EQ(ErgebnislisteFileName(2025), QStringLiteral("Ergebnisliste 2024_2025.txt"));
}

// Each case pairs the form, the FTP results root and the discipline with the expected folder chain
// below the root; the root itself never appears in the list, and the year folder is always the
// sport year minus one (2025 gives "2024").
TEST(ErgebnistabellenNames, UploadFolders)
{
    struct Case {
        bool kurzform;
        const char *root;
        const char *disziplin;
        QStringList folders;
    };
    const Case cases[] = {
        {true, "", "LG", {"rwk", "2024", "LG", "Kurzform"}},
        {true, "/", "LG", {"rwk", "2024", "LG", "Kurzform"}},
        {false, "/", "LG", {"rwk", "2024", "LG", "Langform"}},
        // The root is the start folder: the short form goes right below it.
        {true, "/ergebnisse/", "LG", {"2024", "LG", "Kurzform"}},
        {true, "/RWK/Ergebnisse/2013/", "LG", {"2024", "LG", "Kurzform"}},
        {true, "ergebnisse", "LG", {"2024", "LG", "Kurzform"}},
        {false, "/ergebnisse/", "LG", {"rwk", "2024", "LG", "Langform"}},
        {true, "/web/..rwk/", "LG", {"2024", "LG", "Kurzform"}},
        // Names from data never walk up or across folders.
        {true, "/web/rwk", "../LP", {"2024", "_LP", "Kurzform"}},
        {false, "/", "LG/Kurz", {"rwk", "2024", "LG_Kurz", "Langform"}},
    };
    // The failure message names the root and the form, because several cases share the same
    // expected folders.
    for (const Case &c : cases)
        EXPECT_EQ(UploadFolders(c.kurzform, QString::fromUtf8(c.root), 2025, QString::fromUtf8(c.disziplin)), c.folders)
            << c.root << " " << c.kurzform;
}

// The template has CRLF endings and the lines come back without them; only the first
// "[Bezeichnung]" of a line is replaced, a line without one is kept as it is, and a missing
// template throws AppError rather than returning an empty list.
TEST(ErgebnistabellenNames, HeaderTemplateReplacesTheFirstPlaceholderOfEachLine)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("kopf.txt"));
    WriteBytes(path, "Kopf [Bezeichnung] und [Bezeichnung]\r\nohne Platzhalter\r\n[Bezeichnung]\r\n");
    EXPECT_EQ(WriteErgebnislisteHeader(path, QStringLiteral("RWK 2024/25")),
              (QStringList{QStringLiteral("Kopf RWK 2024/25 und [Bezeichnung]"), QStringLiteral("ohne Platzhalter"),
                           QStringLiteral("RWK 2024/25")}));
    EXPECT_THROW(WriteErgebnislisteHeader(home.file(QStringLiteral("fehlt.txt")), QString()), AppError);
}

// ---------------------------------------------------------------- the window

// Sport year 2025, FTP discipline "LG". League "Kreisliga" with groups "Gruppe A" (short "A")
// and "Gruppe B" (short "B"). Round 3 is shot in the week of 30.12.2024 (group A on Monday,
// group B on Saturday), round 2 the week before.
class TabellenWindow : public ReportWindowTest
{
protected:
    // The base SetUp runs first, then the season, leagues, teams, shooters and matches are built,
    // and only then is the window created, so it loads this data when it opens.
    void SetUp() override
    {
        ReportWindowTest::SetUp();

        saison = data.saison(QStringLiteral("RWK 2024/25"), 2025);
        // Limits 370 of 400 and 280 of 300 are set for the season; the short-form preview later
        // shows the 370 as "Beste Einzelergebnisse ab 370 Ringe".
        data.exec(QStringLiteral("UPDATE SAISONEN SET FTP_DISZIPLIN = 'LG', FTP_DISZIPLINKZ = 'LG', ERGEBNIS1ABRINGE = 370, "
                                 "ERGEBNIS1MAXRINGE = 400, ERGEBNIS2ABRINGE = 280, ERGEBNIS2MAXRINGE = 300 "
                                 "WHERE SAISON_ID = :P1"),
                  {saison});
        const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        gruppeA = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
        gruppeB = data.gruppe(liga, QStringLiteral("Gruppe B"), 2);
        // RIGHT(BEZEICHNUNG, 1) keeps the last letter, so "Gruppe A" gets the short name "A" and
        // the preview shows "Kreisliga A".
        data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET KURZNAME = RIGHT(BEZEICHNUNG, 1)"));
        const int adlerV = data.verein(101, QStringLiteral("Adler"));
        const int baerV = data.verein(102, QStringLiteral("Bär"));
        const int cobraV = data.verein(103, QStringLiteral("Cobra"));
        const int dachsV = data.verein(104, QStringLiteral("Dachs"));
        adler = data.mannschaft(gruppeA, adlerV, 1);
        baer = data.mannschaft(gruppeA, baerV, 1);
        cobra = data.mannschaft(gruppeB, cobraV, 1);
        dachs = data.mannschaft(gruppeB, dachsV, 2);
        huber = data.pass(1001, adlerV, QStringLiteral("Huber"), QStringLiteral("Anna"));
        mueller = data.pass(1002, baerV, QStringLiteral("Müller"), QStringLiteral("Jörg"));
        cobraPass = data.pass(1003, cobraV, QStringLiteral("Cäsar"), QStringLiteral("Carl"));
        dachsPass = data.pass(1004, dachsV, QStringLiteral("Dachser"), QStringLiteral("Dora"));

        // Round 2 of group A falls on 21.12.2024, the week before, with 366 and 371; these values
        // must stay out of the week's best list.
        int h = data.header(data.wettkampf(gruppeA, 2, QDate(2024, 12, 21), baer, adler));
        data.start(h, mueller, 'H', 366);
        data.start(h, huber, 'G', 371);
        // Round 3 of group A is on Monday 30.12.2024 and that of group B on Saturday 04.01.2025,
        // so both lie in the same Monday-to-Sunday week.
        h = data.header(data.wettkampf(gruppeA, 3, QDate(2024, 12, 30), adler, baer));
        data.start(h, huber, 'H', 380.5);
        data.start(h, mueller, 'G', 377);
        h = data.header(data.wettkampf(gruppeB, 3, QDate(2025, 1, 4), cobra, dachs));
        data.start(h, cobraPass, 'H', 369);
        data.start(h, dachsPass, 'G', 372);
        // Group B's round 2 has no header and no starts, so that match has no results.
        data.wettkampf(gruppeB, 2, QDate(2024, 12, 21), dachs, cobra);
        // The active-season query is refreshed and positioned on the new season so that the window
        // opens on it.
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        // The window runs with kRechtJeder; TearDown sets kRechtAdmin again for the tests that
        // follow.
        CurrentUser.PrgKey = kRechtJeder;
        w = new TfrErgebnisMeldung;
        w->resize(1366, 768);
        w->show();
        Settle();
        // Round 3 is chosen, and its first match becomes the chosen match that sets the week.
        chooseRound(QStringLiteral("3"));
    }

    void TearDown() override
    {
        delete w;
        CurrentUser.PrgKey = kRechtAdmin;
    }

    // The round is picked by its text; Settle then lets the window react before the test goes on.
    void chooseRound(const QString &round)
    {
        w->cbDurchgang->setCurrentIndex(w->cbDurchgang->findText(round));
        Settle();
    }

    // This reads back the date bound to a named parameter of a report query, to show which week
    // the report covered.
    QDate param(const char *query, const char *name) const
    {
        return dmH->reportQuery(QString::fromLatin1(query))->query->param(QString::fromLatin1(name)).toDate();
    }

    int saison = 0, gruppeA = 0, gruppeB = 0, adler = 0, baer = 0, cobra = 0, dachs = 0;
    int huber = 0, mueller = 0, cobraPass = 0, dachsPass = 0;
    TfrErgebnisMeldung *w = nullptr;
};

// The title takes the Sunday that ends the week (05.01.2025), while the report heading names the
// Monday it starts on (30.12.2024).
TEST_F(TabellenWindow, ShortFormPreviewCoversTheWeekOfTheChosenMatch)
{
    ASSERT_EQ(w->ChosenMatch(), 0);
    EXPECT_EQ(w->BuildErgebnistabelleTitle(), QStringLiteral("03. RWK-LG vom 05.01.2025"));
    ExportPreview();
    Click(w->acTabelleVorschau);

    const QString text = PdfText(pdf(QStringLiteral("Ergebnistabelle")));
    EXPECT_TRUE(text.contains(QStringLiteral("3. Durchgang vom 30.12.2024"))) << text.toStdString();
    for (const char *part : {"Kreisliga A", "Kreisliga B", "Adler 1", "Bär 1", "Cobra 1", "Dachs 2", "380,5 : 377",
                             "Beste Einzelergebnisse ab 370 Ringe", "Huber, Anna", "Dachser, Dora"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // Round 2 lies in the week before; the best list takes only this week's results.
    EXPECT_FALSE(text.contains(QStringLiteral("371"))) << text.toStdString();
    // The "von" and "bis" parameters of the two queries bound the week from 30.12.2024 to
    // 05.01.2025.
    EXPECT_EQ(param("qrErgebnistabelle1", "vonwettkampftag"), QDate(2024, 12, 30));
    EXPECT_EQ(param("qrErgebnistabelle1d", "biswettkampftag"), QDate(2025, 1, 5));
    // After the preview the report form number is back at 0 and the query is closed again.
    EXPECT_EQ(dmH->ReportFormular, 0);
    EXPECT_FALSE(dmH->reportQuery(QStringLiteral("qrErgebnistabelle1c"))->query->isOpen());
}

// The long form is exported under "Ergebnistabelle2" and names every shooter with a start in the
// week, from both groups.
TEST_F(TabellenWindow, LongFormPreviewListsEveryShooterOfEachTeam)
{
    ExportPreview();
    Click(w->acErgebnistabelleLangform);
    const QString text = PdfText(pdf(QStringLiteral("Ergebnistabelle2")));
    for (const char *part : {"Kreisliga A", "Huber, Anna", "Müller, Jörg", "Cäsar, Carl", "Dachser, Dora"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_EQ(param("qrEinzelergebnis2H", "vonwettkampftag"), QDate(2024, 12, 30));
    EXPECT_EQ(dmH->ReportFormular, 0);
    // None of the queries of either form is left open once the long form is done.
    for (const char *q : {"qrErgebnistabelle1", "qrErgebnistabelle2c", "qrEinzelergebnis2G"})
        EXPECT_FALSE(dmH->reportQuery(QString::fromLatin1(q))->query->isOpen()) << q;
}

// The extra league gets an empty group, and the window is created again so that its league list
// includes the new league.
TEST_F(TabellenWindow, WithoutAChosenMatchThereIsNoWeek)
{
    // A league whose group has no match yet: nothing to choose.
    data.gruppe(data.liga(saison, QStringLiteral("Bezirksliga"), 2), QStringLiteral("Leer"), 1);
    delete w;
    w = new TfrErgebnisMeldung;
    w->show();
    Settle();
    // Index 1 is the second league; with no match in its group, ChosenMatch returns -1.
    w->cbLiga->setCurrentIndex(1);
    Settle();
    ASSERT_EQ(w->ChosenMatch(), -1);
    app.user.clear();
    // Each of the four actions that need a week stops with the same notice; no warning question is
    // asked and no PDF is written.
    for (QAction *a : {w->acTabelleVorschau, w->acErgebnistabelleLangform, w->acErgebnisInsInternetStellen,
                       w->acErgebnislisteExport}) {
        Click(a);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                  QStringList{QStringLiteral("Keine Paarung ausgewählt: die Ergebnistabelle gilt der Woche der "
                                             "ausgewählten Paarung.")})
            << a->text().toStdString();
        app.user.clear();
    }
    EXPECT_TRUE(app.user.texts(QStringLiteral("warningQuestion")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf(QStringLiteral("Ergebnistabelle"))));
}

// The entries of the print menu are compared in full and in order, so adding or moving an entry
// changes this expectation.
TEST_F(TabellenWindow, MenusOfTheWindow)
{
    auto entries = [](QMenu *menu) {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        return texts;
    };
    EXPECT_EQ(entries(w->mnDrucken),
              (QStringList{"Vorschau", "Drucken", "Email", "Ergebnistabelle Langform", "Anzahl Starts der Stammschützen",
                           "Mannschaften Durchschnitt-Tabelle", "Mannschaften Durchschnitt-Tabelle gruppiert nach Liga"}));
    // Only the menu-bar titles are checked for presence; their order is not checked.
    QStringList bar;
    // The titles without their accelerator marks.
    for (QAction *a : w->menuBar()->actions())
        bar << a->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(bar.contains(QStringLiteral("Prüfen und veröffentlichen"))) << bar.join('|').toStdString();
    EXPECT_TRUE(bar.contains(QStringLiteral("Exportieren")));
}

// The text export of the week of 30.12.2024, byte for byte.
TEST_F(TabellenWindow, ResultListMatchesTheGoldenFile)
{
    // The save dialog's answer is the file path, and "fertig" is the one information shown once
    // the export finishes.
    const QString file = app.home.file(QStringLiteral("Ergebnisliste.txt"));
    app.user.fileAnswers = {file};
    Click(w->acErgebnislisteExport);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("fertig")});
    // The written file must match the golden file byte for byte, line endings and encoding
    // included.
    const QByteArray golden = ReadBytes(QStringLiteral(TNX_GOLDEN_DIR "/Ergebnisliste.txt"));
    const QByteArray written = ReadBytes(file);
    EXPECT_EQ(written, golden) << written.toStdString();
    EXPECT_EQ(dmH->ReportFormular, 0);
    // The text export leaves neither a report form nor its query open.
    EXPECT_FALSE(dmH->reportQuery(QStringLiteral("qrErgebnistabelle2c"))->query->isOpen());
}

// Moving every match to 01.06.2025 leaves the chosen week empty while the window still holds the
// old match day.
TEST_F(TabellenWindow, ResultListOfAWeekWithoutMatchesHasTheHeaderOnly)
{
    // The chosen match keeps its day in the window; the schedule moved every match away since.
    data.exec(QStringLiteral("UPDATE WETTKAMPF SET WETTKAMPFTAG = '2025-06-01'"));
    const QString file = app.home.file(QStringLiteral("leer.txt"));
    app.user.fileAnswers = {file};
    Click(w->acErgebnislisteExport);
    // Only the header lines from the template are written, each ending in CRLF.
    EXPECT_EQ(ReadBytes(file), QByteArray("Ergebnisse der Rundenwettk\xe4mpfe RWK 2024/25\r\n"
                                          "==============================================================================================\r\n"));
}

// With the header template gone the export reports a single error and creates no file, matching
// the AppError from WriteErgebnislisteHeader.
TEST_F(TabellenWindow, ResultListWithoutHeaderTemplateWritesNothing)
{
    QFile::remove(app.home.file(QStringLiteral("FRReports/rfErgebnistabelle.txt")));
    const QString file = app.home.file(QStringLiteral("Ergebnisliste.txt"));
    app.user.fileAnswers = {file};
    Click(w->acErgebnislisteExport);
    EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1) << app.user.texts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Both average tables are exported one after the other, each preceded by its own ExportPreview.
TEST_F(TabellenWindow, TeamAveragesAndStartCounts)
{
    ExportPreview();
    Click(w->acMannschaftenDurchschnittTabelle);
    ExportPreview();
    Click(w->acMannschaftenDurchschnittTabelleLigaGrp);
    // Every team of the season, best average first (Adler 375.75, Bär 371.5, Dachs 372, Cobra 369).
    const QString alle = PdfText(pdf(QStringLiteral("MannschaftenDurchschnitt")));
    const QString grp = PdfText(pdf(QStringLiteral("MannschaftenDurchschnittLigaGrp")));
    for (const QString &text : {alle, grp}) {
        for (const char *team : {"Adler", "Bär", "Cobra", "Dachs"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(team))) << team << "\n" << text.toStdString();
        EXPECT_LT(text.indexOf(QStringLiteral("Adler")), text.indexOf(QStringLiteral("Cobra"))) << text.toStdString();
    }
    // In the full list Dachs (372) must come before Bär (371.5), so the teams are ordered by
    // average and not by group.
    EXPECT_LT(alle.indexOf(QStringLiteral("Dachs")), alle.indexOf(QString::fromUtf8("Bär"))) << alle.toStdString();
    EditableQuery *q = dmH->reportQuery(QStringLiteral("qrMannschaftenDurchschnitt"))->query;
    // This query keeps ordering 1 and stays open after the preview, unlike the result-table
    // queries above.
    EXPECT_EQ(q->ordering(), 1);
    EXPECT_TRUE(q->isOpen()) << "the query stays open after the preview";

    // The start counts of the first round's regular shooters, named after the window's caption.
    const int h = data.header(data.wettkampf(gruppeA, 1, QDate(2024, 12, 14), adler, baer));
    data.start(h, huber, 'H', 375);
    data.start(h, mueller, 'G', 370, QStringLiteral("N"), QStringLiteral("N"));
    ExportPreview();
    Click(w->acStarts_ST);
    // The start-count PDF is named after the window's caption, not after a fixed report name.
    const QString starts = PdfText(pdf(w->windowTitle()));
    EXPECT_TRUE(starts.contains(QStringLiteral("Huber"))) << starts.toStdString();
    EXPECT_FALSE(starts.contains(QString::fromUtf8("Müller"))) << "not a regular shooter\n" << starts.toStdString();
    // The start-count query is bound to the season set up for this test.
    EXPECT_EQ(dmH->reportQuery(QStringLiteral("qrAnzahlStarts_ST"))->query->param(QStringLiteral("saison_id")).toInt(), saison);
}

// ---------------------------------------------------------------- publishing

class Publishing : public TabellenWindow
{
protected:
    // The server's root folder is created with a "web" folder in it; later tests expect that
    // folder to be all that remains when nothing was uploaded.
    void SetUp() override
    {
        TabellenWindow::SetUp();
        QDir().mkpath(app.home.file(QStringLiteral("server/web")));
        // The test stops if the FTP test server did not start, and reports the server's errors.
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        // The settings are pointed at the test server, and the results root starts as "/"; each
        // case may set a different root.
        server.useInSettings();
        ErgebnisseFtpRoot = QStringLiteral("/");
    }

    void TearDown() override
    {
        // The FTP settings are cleared before the window is destroyed in the base TearDown.
        ForgetFtpSettings();
        TabellenWindow::TearDown();
    }

    // The upload dialog's protocol before and after "Senden" goes to m_protocol.
    void sendWhenShown()
    {
        // The protocol list is held through a shared_ptr so that the handler can still fill it
        // after sendWhenShown returns; the test reads it once the modal dialog has closed.
        auto protocol = std::make_shared<QStringList>();
        // For the next modal upload dialog the handler saves the protocol, sends, saves it again
        // and closes the dialog, so exactly two entries mean the dialog was shown.
        AppFixture::whenModal<TfrFTPTransfer>([protocol](TfrFTPTransfer *d) {
            *protocol << d->moProtokoll->toPlainText();
            d->acSenden->trigger();
            *protocol << d->moProtokoll->toPlainText();
            d->acBeenden->trigger();
        });
        m_protocol = protocol;
    }

    FtpTestServer server{app.home.file(QStringLiteral("server"))};
    std::shared_ptr<QStringList> m_protocol;
};

TEST_F(Publishing, BothFormsGoToTheirSeasonFolders)
{
    struct Case {
        QAction *action;
        const char *root;
        const char *name;
        const char *folder;
    };
    // With no addition typed, the name ends in " (Kf) " and then ".pdf", so the space before the
    // extension is expected.
    const char *kurz = "03. RWK-LG vom 05.01.2025 (Kf) .pdf";
    const char *lang = "03. RWK-LG vom 05.01.2025 (Lf) .pdf";
    // A root of "/" adds "rwk"; a start folder drops it for the short form but keeps it for the
    // long form; and "/web" without a trailing slash still becomes a parent folder.
    const Case cases[] = {
        {w->acErgebnisInsInternetStellen, "/", kurz, "server/rwk/2024/LG/Kurzform/"},
        {w->acErgebnisInsInsternetStellenLang, "/", lang, "server/rwk/2024/LG/Langform/"},
        {w->acErgebnisInsInternetStellen, "/ergebnisse/", kurz, "server/ergebnisse/2024/LG/Kurzform/"},
        {w->acErgebnisInsInsternetStellenLang, "/ergebnisse/", lang, "server/ergebnisse/rwk/2024/LG/Langform/"},
        {w->acErgebnisInsInternetStellen, "/RWK/Ergebnisse/2013/", kurz, "server/RWK/Ergebnisse/2013/2024/LG/Kurzform/"},
        {w->acErgebnisInsInternetStellen, "/web", kurz, "server/web/2024/LG/Kurzform/"},
    };
    // The start folders are created on the server before any upload goes there.
    for (const char *root : {"ergebnisse", "RWK/Ergebnisse/2013", "web"})
        QDir().mkpath(app.home.file(QStringLiteral("server/") + QString::fromLatin1(root)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        ErgebnisseFtpRoot = QString::fromLatin1(c.root);
        app.user.clear();
        // Each case answers yes to the warning question; no text answer is set, so the addition
        // stays empty.
        app.user.questionAnswers = {true};
        sendWhenShown();
        Click(c.action);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(app.user.texts(QStringLiteral("warningQuestion")),
                  QStringList{QStringLiteral("ACHTUNG: Wollen Sie wirklich den Durchgang 3 senden?")});
        EXPECT_EQ(app.user.texts(QStringLiteral("input")),
                  QStringList{QStringLiteral("Wollen Sie einen Zusatz angeben z.B.:(korrigiert)")});
        ASSERT_EQ(m_protocol->size(), 2) << app.user.texts().join('|').toStdString();
        EXPECT_EQ(m_protocol->at(0), QStringLiteral("Bereit zum Übertragen ") + name);
        EXPECT_TRUE(m_protocol->at(1).contains(QStringLiteral("Übertragung abgeschlossen"))) << m_protocol->at(1).toStdString();
        const QString uploaded = app.home.file(QString::fromUtf8(c.folder) + name);
        // The uploaded file must equal, byte for byte, the PDF in the local export folder.
        EXPECT_EQ(ReadBytes(uploaded), ReadBytes(LocalPath(PDFExportPath) + name)) << uploaded.toStdString();
        EXPECT_TRUE(PdfText(uploaded).contains(QStringLiteral("Adler 1")));
        // Once the dialog has closed, the global upload-dialog pointer is null again.
        EXPECT_EQ(frFTPTransfer, nullptr);
    }
    // Nothing went up anywhere else: every upload is one of those above.
    QStringList files;
    // Every file on the server is collected with its path relative to the server root.
    for (QDirIterator it(app.home.file(QStringLiteral("server")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(app.home.file(QStringLiteral("server"))).relativeFilePath(it.next());
    // Six cases give six files, so any upload to an extra folder raises the count.
    EXPECT_EQ(files.size(), 6) << files.join(QLatin1Char('\n')).toStdString();
}

// A results root that would leave its folder is refused by the upload dialog: the protocol says
// why and nothing goes up, whichever form is published.
TEST_F(Publishing, RootThatLeavesItsFolderIsRefusedByTheUploadDialog)
{
    // The roots hold ".." in three shapes: a relative root, one with ".." after a folder, and one
    // with backslashes instead of slashes.
    const std::pair<QAction *, const char *> cases[] = {
        {w->acErgebnisInsInternetStellen, "../x"},
        {w->acErgebnisInsInsternetStellenLang, "/ergebnisse/../"},
        {w->acErgebnisInsInternetStellen, "\\web\\..\\x"},
    };
    for (const auto &[action, root] : cases) {
        SCOPED_TRACE(root);
        ErgebnisseFtpRoot = QString::fromLatin1(root);
        app.user.clear();
        app.user.questionAnswers = {true};
        sendWhenShown();
        Click(action);
        ASSERT_EQ(m_protocol->size(), 2);
        const QString refusal = QStringLiteral("Der Ordner \"%1\" auf dem FTP-Server enthält \"..\". Bitte tragen Sie in den "
                                               "Einstellungen einen Ordner ohne \"..\" ein.")
                                    .arg(QString::fromLatin1(root));
        // The refusal must appear exactly once, marked as the failure, and the protocol must end
        // with the line that no connection was made.
        const QStringList lines = m_protocol->at(1).split(QLatin1Char('\n'));
        // Once, as the failure, before the line that no connection came about.
        const QStringList refused = lines.filter(refusal);
        ASSERT_EQ(refused.size(), 1) << m_protocol->at(1).toStdString();
        EXPECT_TRUE(refused.first().startsWith(QStringLiteral("Übertragung fehlgeschlagen: "))) << m_protocol->at(1).toStdString();
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Verbindung zur FTP-Server war nicht möglich ")))
            << m_protocol->at(1).toStdString();
        // "Sende: " must not appear, so no file transfer was started for any of the roots.
        EXPECT_FALSE(m_protocol->at(1).contains(QStringLiteral("Sende: ")));
        EXPECT_EQ(frFTPTransfer, nullptr);
    }
    // The server root must still hold only the "web" folder made in SetUp.
    EXPECT_EQ(server.files(), QStringList());
    EXPECT_TRUE(QDir(app.home.file(QStringLiteral("server"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    == QStringList{QStringLiteral("web")});
}

// The typed "../../korrigiert" comes back as ".._.._korrigiert": the slashes become underscores,
// so the addition cannot change the target folder.
TEST_F(Publishing, TypedAdditionStaysPartOfOneFileName)
{
    app.user.questionAnswers = {true};
    app.user.textAnswers = {QStringLiteral("../../korrigiert")};
    sendWhenShown();
    Click(w->acErgebnisInsInternetStellen);
    const QString name = QStringLiteral("03. RWK-LG vom 05.01.2025 (Kf) .._.._korrigiert.pdf");
    ASSERT_EQ(m_protocol->size(), 2);
    EXPECT_EQ(m_protocol->at(0), QStringLiteral("Bereit zum Übertragen ") + name);
    EXPECT_TRUE(QFileInfo::exists(app.home.file(QStringLiteral("server/rwk/2024/LG/Kurzform/") + name)));
}

// Answering no to the warning question ends the action before the addition is asked for, and
// nothing reaches the server.
TEST_F(Publishing, AnswerNoSendsNothing)
{
    app.user.questionAnswers = {false};
    Click(w->acErgebnisInsInternetStellen);
    EXPECT_TRUE(app.user.texts(QStringLiteral("input")).isEmpty());
    EXPECT_FALSE(QDir(app.home.file(QStringLiteral("server/rwk"))).exists());
}

// A stale file with the final name is placed in the local export folder before the action runs.
TEST_F(Publishing, AnOlderFileOfTheSameNameIsNeverUploaded)
{
    const QString left = pdf(QStringLiteral("03. RWK-LG vom 05.01.2025 (Kf) "));
    QDir().mkpath(QFileInfo(left).path());
    WriteBytes(left, "alte Fassung");
    // Without its template the table cannot be written.
    QFile::remove(app.home.file(QStringLiteral("FRReports/rfErgebnistabelle1.fr3")));
    app.user.questionAnswers = {true};
    Click(w->acErgebnisInsInternetStellen);
    EXPECT_EQ(frFTPTransfer, nullptr);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(),
              QStringLiteral("Die Datei wurde nicht gefunden.\r\n") + LocalPath(PDFExportPath)
                  + QStringLiteral("03. RWK-LG vom 05.01.2025 (Kf) "));
    EXPECT_FALSE(QDir(app.home.file(QStringLiteral("server/rwk"))).exists());
}

// A PDF folder that takes no file: the system's reason, the older file of the same name as it
// was and nothing else left there, nothing uploaded.
TEST_F(Publishing, AFileThatCannotBeWrittenSaysWhyAndIsNotPublished)
{
    // Each case fills or locks the export folder and expects the system's reason in the error
    // message, together with the exact list of files left behind.
    struct Case {
        const char *name;
        bool full; // else read-only
        const char *reason;
        QStringList files;
    };
    // Each case mounts a fresh small file system over the folder, so the stale file is written
    // again inside it.
    const QString name = QStringLiteral("03. RWK-LG vom 05.01.2025 (Kf) .pdf");
    const Case cases[] = {
        {"full disk", true, "kein Speicherplatz frei", {name, QStringLiteral("filler")}},
        {"read-only folder", false, "keine Schreibberechtigung", {name}},
    };
    const QString older = LocalPath(PDFExportPath) + name;
    const QString folder = QFileInfo(older).path();
    QDir().mkpath(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallTmpfs disk(folder, 64);
        ASSERT_TRUE(disk.mounted()) << disk.reason().toStdString();
        WriteBytes(older, "alte Fassung");
        // A full disk leaves the "filler" file beside the stale one, while a read-only folder
        // leaves only the stale file.
        if (c.full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        app.user.clear();
        app.user.questionAnswers = {true};
        Click(w->acErgebnisInsInternetStellen);
        EXPECT_EQ(app.user.texts(QStringLiteral("error")),
                  QStringList{QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(older, QString::fromUtf8(c.reason))});
        EXPECT_EQ(frFTPTransfer, nullptr);
        EXPECT_EQ(ReadBytes(older), QByteArray("alte Fassung"));
        // Hidden files are listed as well and the list is sorted, so a leftover temporary file
        // would show up as an extra entry.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        EXPECT_EQ(files, c.files) << "no half-written file is left";
        // A failed write uploads nothing: the local folder "server/rwk" does not exist and the
        // server holds no files.
        EXPECT_FALSE(QDir(app.home.file(QStringLiteral("server/rwk"))).exists());
        EXPECT_EQ(server.files(), QStringList());
    }
}

} // namespace
