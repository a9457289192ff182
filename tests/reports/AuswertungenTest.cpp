/*
 * Runs the program's evaluation commands against a test database and checks what they produce: PDF
 * rankings read back as text, a schedule in RTF, files named in the main window's status line, and
 * uploads to a local FTP server. The Auswertungen fixture builds one season with a league of two
 * groups. Rankings instead builds a season of two ring classes with known results, and Publishing
 * adds an FTP test server. Dialogs are answered ahead of time through AppFixture::whenModal or the
 * scripted user's queued answers, and in these fixtures printing is swapped for a function that
 * reports success.
 */
#include "Auswertungen.h"

#include "AuswahlAlterVonBis.h"
#include "AuswahlMindeststarts.h"
#include "Errors.h"
#include "FRPrint.h"
#include "FTPTransfer.h"
#include "FtpTestServer.h"
#include "GeschlechtJahrgang.h"
#include "NumEdit.h"
#include "PdfText.h"
#include "QtPrinters.h"
#include "ReportFormular.h"
#include "Readini.h"
#include "ReportPreview.h"
#include "ReportWindowTest.h"
#include "RtfFiles.h"
#include "Wexllib.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

class Auswertungen : public ReportWindowTest
{
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        CurrentUser.PrgKey = 10;
        // For every test, printing is replaced by a function that succeeds without output.
        // TearDown restores the default by setting an empty function.
        SetReportPrintFunction([](const PreparedReport &, const PrintOptions &, QWidget *) { return true; });
    }

    void TearDown() override { SetReportPrintFunction({}); }

    // A season of sport year 2025 with two groups of one league, made the active one.
    void league(const QString &name = QStringLiteral("RWK 2025"))
    {
        // The season is sport year 2025, with its FTP discipline name and code, the start time and
        // the ring limits of the two result levels.
        saison = data.saison(name, 2025);
        data.exec(QStringLiteral("UPDATE SAISONEN SET FTP_DISZIPLIN = 'Luftgewehr', FTP_DISZIPLINKZ = 'LG', "
                                 "STARTZEIT = '19:30:00', ERGEBNIS1ABRINGE = 370, ERGEBNIS1MAXRINGE = 400, "
                                 "ERGEBNIS2ABRINGE = 180, ERGEBNIS2MAXRINGE = 200 WHERE SAISON_ID = :P1"),
                  {saison});
        const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        data.exec(QStringLiteral("UPDATE LIGEN SET MAXRINGE = 400, TERMINLISTEFUSSTEXT = 'Beginn jeweils 19:30' "
                                 "WHERE LIGEN_ID = :P1"),
                  {liga});
        gruppeA = data.gruppe(liga, QStringLiteral("A"), 1);
        gruppeB = data.gruppe(liga, QStringLiteral("B"), 2);
        // Both groups of the league are set to two clubs.
        data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 2 WHERE LIGEN_ID = :P1"), {liga});
        adlerVerein = data.verein(101, QStringLiteral("Adler"));
        adler = data.mannschaft(gruppeA, adlerVerein, 1);
        baer = data.mannschaft(gruppeA, data.verein(102, QStringLiteral("Bär")), 2);
        // Group A holds the first two teams; group B holds the team of club 999 and one more.
        frei = data.mannschaft(gruppeB, data.verein(999, QStringLiteral("Frei")), 1);
        falke = data.mannschaft(gruppeB, data.verein(103, QStringLiteral("Falke")), 1);
        // The active-season query is refreshed so that it sees the new season, then positioned on
        // it; the assertion fails if it cannot be found.
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
    }

    // These are the IDs of the rows league() creates, and they stay zero until it has run.
    int saison = 0, gruppeA = 0, gruppeB = 0, adlerVerein = 0, adler = 0, baer = 0, frei = 0, falke = 0;
};

// ---------------------------------------------------------------- "Ausdrucken"

TEST_F(Auswertungen, RankingTakesItsParametersInTheExecutorsDialog)
{
    league();
    // The handler is registered before the command runs, so it answers the dialog as soon as that
    // dialog opens modally.
    AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) {
        d->rbManuell->setChecked(true);
        d->edMindeststarts->setText(QStringLiteral("3"));
        d->acUebernehmen->trigger();
    });
    // This preview has no preset file names: its PDF button asks for one.
    const QString file = app.home.file(QStringLiteral("Rang.pdf"));
    app.user.fileAnswers = {file};
    ExportPreview();

    AVGLigaEinzelrang(nullptr);

    const QString text = PdfText(file, PdfLayout::Reading);
    EXPECT_TRUE(text.contains(QStringLiteral("Mindeststarts: 3"))) << text.toStdString();
    // The number entered in the dialog reaches the report query as its mindurchgaenge parameter.
    EXPECT_EQ(dmH->reportQuery(QStringLiteral("qrAvgLigaEinzelrang"))->query->param(QStringLiteral("mindurchgaenge")).toInt(), 3);
}

// A preview without preset file names: its "PDF" button asks for the name with the report's
// base name offered, adds the extension when the name lacks it, and the status line of the
// window around the calling one tells where the file went.
TEST_F(Auswertungen, PreviewSavesAPdfUnderTheOfferedNameWithItsExtension)
{
    league();
    const int pass = data.pass(5001, adlerVerein, QStringLiteral("Huber"), QStringLiteral("Anna"));
    data.start(data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer)), pass, 'H', 380);
    QMainWindow main;
    main.statusBar()->show();
    QWidget caller(&main);
    main.setCentralWidget(&caller);
    main.show();
    const QString folder = app.home.file(QStringLiteral("Eigene"));
    struct Case {
        const char *typed;
        const char *written;
    };
    // A bare name gets ".pdf". Both ".pdf" and ".PDF" are kept, so the check ignores case.
    // "Rang.2025" ends in another suffix and still gets ".pdf", giving "Rang.2025.pdf".
    for (const Case &c : {Case{"Rangliste", "Rangliste.pdf"}, Case{"Rangliste.pdf", "Rangliste.pdf"},
                          Case{"RANG.PDF", "RANG.PDF"}, Case{"Rang.2025", "Rang.2025.pdf"}}) {
        SCOPED_TRACE(c.typed);
        // The folder is emptied each round, so the listing below shows only the current case's
        // file.
        QDir(folder).removeRecursively();
        app.user.offeredSaveNames.clear();
        app.user.fileAnswers = {folder + QLatin1Char('/') + QString::fromLatin1(c.typed)};
        AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) {
            // Real key and mouse events are used, so the dialog's edit field and toolbar button
            // run as they would for a user.
            QTest::keyClicks(d->edMindeststarts, QStringLiteral("1"));
            QTest::mouseClick(d->tbDialog->widgetForAction(d->acUebernehmen), Qt::LeftButton);
        });
        AppFixture::whenModal<ReportPreview>([](ReportPreview *preview) {
            auto *bar = preview->findChild<QToolBar *>(QStringLiteral("tbPreview"));
            // The test exports first and then closes the preview, both through the preview
            // toolbar's own buttons.
            QTest::mouseClick(bar->widgetForAction(preview->findChild<QAction *>(QStringLiteral("actExportPdf"))), Qt::LeftButton);
            QTest::mouseClick(bar->widgetForAction(preview->findChild<QAction *>(QStringLiteral("actClose"))), Qt::LeftButton);
        });

        // The caller sits inside main, and main's status line must name the written file.
        AVGEinzelrangDurchschnittAlle(&caller);

        // Whatever the user types, the save dialog is first offered the report's base name in the
        // PDF export folder.
        EXPECT_EQ(app.user.offeredSaveNames, QStringList{pdf(QStringLiteral("EinzelrangDurchschnittAlle"))});
        const QString written = folder + QLatin1Char('/') + QString::fromLatin1(c.written);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});
        const QString text = PdfText(written, PdfLayout::Reading);
        EXPECT_TRUE(text.contains(QStringLiteral("Huber, Anna"))) << text.toStdString();
        // The message shows the path with the platform's native separators.
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(written));
    }
}

// Every file a report writes is named in the status line of the main window the calling
// window sits in.
// A format's export folder that does not exist yet is created before the save dialog opens, so
// the dialog opens there and not in the program's working folder.
TEST_F(Auswertungen, SaveDialogOfThePreviewOpensInTheFormatsExportFolder)
{
    league();
    struct Case {
        const char *action;
        QString *folder;
        const char *extension;
    };
    for (const Case &c : {Case{"actExportPdf", &PDFExportPath, ".pdf"}, Case{"actExportHtml", &HTMLExportPath, ".htm"},
                          Case{"actExportXlsx", &ExcelExportPath, ".xlsx"}}) {
        // The folder name is the action name from its tenth character on: "actExportPdf" gives
        // "Pdf", so each format gets a new folder such as "Neu/Pdf/". The format's global export
        // path is pointed at that folder.
        SCOPED_TRACE(c.action);
        *c.folder = app.home.file(QStringLiteral("Neu/") + QString::fromLatin1(c.action).mid(9) + QLatin1Char('/'));
        // The folder is removed first, so the command must create it again.
        QDir(LocalPath(*c.folder)).removeRecursively();
        app.user.offeredSaveNames.clear();
        app.user.fileAnswers.clear(); // the dialog is cancelled
        AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) { d->acUebernehmen->trigger(); });
        AppFixture::whenModal<ReportPreview>([&c](ReportPreview *preview) {
            auto *bar = preview->findChild<QToolBar *>(QStringLiteral("tbPreview"));
            QTest::mouseClick(bar->widgetForAction(preview->findChild<QAction *>(QString::fromLatin1(c.action))), Qt::LeftButton);
            // reject closes the preview without any further action.
            preview->reject();
        });

        AVGLigaEinzelrang(nullptr);

        // The offered name is the format's export folder, plus the report's base name, plus the
        // format's extension.
        const QString offered = LocalPath(*c.folder) + QStringLiteral("LigaEinzelrangDurchschnitt") + QString::fromLatin1(c.extension);
        EXPECT_EQ(app.user.offeredSaveNames, QStringList{offered});
        // The folder exists afterwards even though nothing was saved, so it was created before the
        // dialog opened.
        EXPECT_TRUE(QFileInfo(LocalPath(*c.folder)).isDir());
        EXPECT_EQ(QDir(LocalPath(*c.folder)).entryList(QDir::Files), QStringList()) << "nothing written when cancelled";
    }
}

TEST_F(Auswertungen, EveryWrittenFileIsNamedInTheMainWindowsStatusLine)
{
    league();
    QMainWindow main;
    main.statusBar()->show();
    QWidget caller(&main);
    main.setCentralWidget(&caller);
    main.show();
    struct Case {
        int mode;
        const QString *folder;
        const char *extension;
    };
    // Modes 5, 6 and 7 write PDF, HTML and Excel, each into its format's export folder under the
    // base name passed in.
    for (const Case &c : {Case{5, &PDFExportPath, ".pdf"}, Case{6, &HTMLExportPath, ".htm"}, Case{7, &ExcelExportPath, ".xlsx"}}) {
        SCOPED_TRACE(c.mode);
        // Cleared first, so the message checked below comes from this round.
        main.statusBar()->clearMessage();
        ASSERT_TRUE(PrintReportFormular(rfMannschaftenDurchschnitt, c.mode, &caller, QStringLiteral("Durchschnitt")));
        const QString file = LocalPath(*c.folder) + QStringLiteral("Durchschnitt") + QString::fromLatin1(c.extension);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(file));
    }
}

// ---------------------------------------------------------------- the rankings, line by line

// A season of two ring classes: the Bezirksliga (400 rings) with the groups West and Ost, in
// which Huber shot in both, and the Kreisliga Auflage (300 rings).
class Rankings : public Auswertungen
{
protected:
    void SetUp() override
    {
        Auswertungen::SetUp();
        saison = data.saison(QStringLiteral("RWK 2025"), 2025);
        data.exec(QStringLiteral("UPDATE SAISONEN SET FTP_DISZIPLIN = 'LG', FTP_DISZIPLINKZ = 'LG' WHERE SAISON_ID = :P1"), {saison});
        const int bl = data.liga(saison, QStringLiteral("Bezirksliga"), 1);
        const int ka = data.liga(saison, QStringLiteral("Kreisliga Auflage"), 2);
        // Both leagues rank a shooter from one start on. They differ only in their maximum of 400
        // and 300 rings, which name the ring classes.
        data.exec(QStringLiteral("UPDATE LIGEN SET KURZNAME = 'BL', MAXRINGE = 400, MINDESTSTARTS = 1 WHERE LIGEN_ID = :P1"), {bl});
        data.exec(QStringLiteral("UPDATE LIGEN SET KURZNAME = 'KA', MAXRINGE = 300, MINDESTSTARTS = 1 WHERE LIGEN_ID = :P1"), {ka});
        const int west = data.gruppe(bl, QStringLiteral("West"), 1);
        const int ost = data.gruppe(bl, QStringLiteral("Ost"), 2);
        const int nord = data.gruppe(ka, QStringLiteral("Nord"), 1);
        const int adler = data.verein(101, QStringLiteral("Adler"));
        const int baer = data.verein(102, QStringLiteral("Bär"));
        const int cobra = data.verein(103, QStringLiteral("Cobra"));
        const int dachs = data.verein(104, QStringLiteral("Dachs"));
        const int adler1 = data.mannschaft(west, adler, 1), baer1 = data.mannschaft(west, baer, 1);
        const int adler2 = data.mannschaft(ost, adler, 2), cobra1 = data.mannschaft(ost, cobra, 1);
        const int dachs1 = data.mannschaft(nord, dachs, 1), baer2 = data.mannschaft(nord, baer, 2);
        // Creates a pass, sets its birth date from ISO text and its gender from one letter, and
        // returns the pass ID.
        const auto pass = [&](int nr, int verein, const char *namen, const char *vorname, const char *geboren, char geschlecht) {
            const int id = data.pass(nr, verein, QString::fromUtf8(namen), QString::fromUtf8(vorname));
            data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = :P1, GESCHLECHT = :P2 WHERE PASS_ID = :P3"),
                      {QDate::fromString(QString::fromLatin1(geboren), Qt::ISODate), QString(QChar::fromLatin1(geschlecht)), id});
            return id;
        };
        const int huber = pass(5001, adler, "Huber", "Anna", "2001-03-04", 'W');
        const int meier = pass(5002, baer, "Meier", "Max", "1980-01-02", 'M');
        const int fink = pass(5003, cobra, "Fink", "Eva", "2002-07-08", 'W');
        const int kunz = pass(5004, baer, "Kunz", "Ida", "1975-05-06", 'W');
        const int alt = pass(5005, dachs, "Alt", "Karl", "1950-09-10", 'M');
        const int berg = pass(5006, baer, "Berg", "Lisa", "2001-11-12", 'W');
        // Round n is shot n weeks after 2025-10-03, so round 1 falls on 2025-10-10 and round 2 on
        // 2025-10-17.
        const auto report = [&](int gruppe, int round, int home, int guest) {
            return data.header(data.wettkampf(gruppe, round, QDate(2025, 10, 3).addDays(7 * round), home, guest));
        };
        // Pass 5001 shoots 380 in West and 370 in Ost, and pass 5005 shoots 298 and 296 in Nord;
        // every other shooter has a single result.
        int r = report(west, 1, adler1, baer1);
        data.start(r, huber, 'H', 380);
        data.start(r, meier, 'G', 377);
        r = report(ost, 2, adler2, cobra1);
        data.start(r, huber, 'H', 370);
        data.start(r, fink, 'G', 372);
        r = report(west, 2, baer1, adler1);
        data.start(r, kunz, 'H', 368);
        r = report(nord, 1, dachs1, baer2);
        data.start(r, alt, 'H', 298);
        data.start(r, berg, 'G', 290);
        r = report(nord, 2, baer2, dachs1);
        data.start(r, alt, 'G', 296);
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
    }

    // The rankings preview without preset names: its PDF button asks where to write.
    void saveAs(const QString &name)
    {
        // The old file is removed first, so a failed export cannot leave an earlier file behind to
        // be read.
        m_file = app.home.file(name + QStringLiteral(".pdf"));
        QFile::remove(m_file);
        app.user.fileAnswers = {m_file};
    }

    // The lines of the ranking last saved as printed, from the column heading down to the page
    // footer.
    QStringList printed() const
    {
        QStringList lines;
        bool body = false;
        // Whitespace is collapsed so layout spacing does not matter. A line starting with "Rang "
        // opens the body, a line starting with "Einzelrang" closes it, and empty lines in between
        // are skipped.
        for (const QString &line : PdfText(m_file).split(QLatin1Char('\n'))) {
            const QString l = line.simplified();
            if (l.startsWith(QStringLiteral("Rang ")))
                body = true;
            else if (l.startsWith(QStringLiteral("Einzelrang")))
                body = false;
            else if (body && !l.isEmpty())
                lines << l;
        }
        return lines;
    }

    QString m_file;

    static void minimumStarts(const QString &depth = QString())
    {
        AppFixture::whenModal<TfrAuswahlMindeststarts>([depth](TfrAuswahlMindeststarts *d) {
            // A manual minimum of one start, so every shooter with a result is ranked.
            d->rbManuell->setChecked(true);
            d->edMindeststarts->setText(QStringLiteral("1"));
            if (!depth.isEmpty()) {
                // A rank depth, when given, is switched on and filled in as well.
                d->gbRangTiefe->rbRangTiefeJa->setChecked(true);
                d->gbRangTiefe->edRangTiefe->setText(depth);
            }
            d->acUebernehmen->trigger();
        });
        ExportPreview();
    }

    static void genderAndYears(const QString &von, const QString &bis, const QString &depth = QString())
    {
        AppFixture::whenModal<TfrGeschlechtJahrgang>([=](TfrGeschlechtJahrgang *d) {
            // The year fields are only filled when the dialog shows them.
            if (d->JahrgangAnzeigen()) {
                d->edVon->setText(von);
                d->edBis->setText(bis);
            }
            if (!depth.isEmpty()) {
                d->gbRangTiefe->rbRangTiefeJa->setChecked(true);
                d->gbRangTiefe->edRangTiefe->setText(depth);
            }
            d->acUebernehmen->trigger();
        });
        ExportPreview();
    }
};

// One shooter, one place: Huber shot in both groups of the Bezirksliga and stands once, with
// both groups named; everyone below her keeps his place.
TEST_F(Rankings, AveragesByLeagueAndOfAllShootersGiveEveryShooterOnePlace)
{
    saveAs(QStringLiteral("Liga"));
    minimumStarts();
    AVGLigaEinzelrang(nullptr);
    // Worked example: 380 and 370 are two starts, with best 380 and average 375,00, which ranks
    // between 377 and 372. In the 300 class, 298 and 296 average 297,00.
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("Bezirksliga Mindeststarts der Liga: 1"),
                           QStringLiteral("1. Meier, Max Bär BL West 1 377 377,00"),
                           QStringLiteral("2. Huber, Anna Adler BL West/Ost 2 380 375,00"),
                           QStringLiteral("3. Fink, Eva Cobra BL Ost 1 372 372,00"),
                           QStringLiteral("4. Kunz, Ida Bär BL West 1 368 368,00"),
                           QStringLiteral("Kreisliga Auflage Mindeststarts der Liga: 1"),
                           QStringLiteral("1. Alt, Karl Dachs KA Nord 2 298 297,00"),
                           QStringLiteral("2. Berg, Lisa Bär KA Nord 1 290 290,00")}));

    saveAs(QStringLiteral("Alle"));
    minimumStarts();
    // Across all leagues the places run from 1 to 6 with no break between the classes.
    AVGEinzelrangDurchschnittAlle(nullptr);
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("1. Meier, Max Bär BL West 1 377 377,00"),
                           QStringLiteral("2. Huber, Anna Adler BL West/Ost 2 380 375,00"),
                           QStringLiteral("3. Fink, Eva Cobra BL Ost 1 372 372,00"),
                           QStringLiteral("4. Kunz, Ida Bär BL West 1 368 368,00"),
                           QStringLiteral("5. Alt, Karl Dachs KA Nord 2 298 297,00"),
                           QStringLiteral("6. Berg, Lisa Bär KA Nord 1 290 290,00")}));

    // The rank depth counts the lines.
    saveAs(QStringLiteral("Tiefe"));
    minimumStarts(QStringLiteral("3"));
    AVGEinzelrangDurchschnittAlle(nullptr);
    // With depth 3, dropping the first two lines leaves only third place, so nothing is printed
    // below it.
    EXPECT_EQ(printed().mid(2),
              QStringList{QStringLiteral("3. Fink, Eva Cobra BL Ost 1 372 372,00")});
}

// Each ring class is a ranking of its own: its heading, places from 1, and the rank depth
// counted within it.
TEST_F(Rankings, RingClassesEachHaveTheirHeadingAndTheirPlaces)
{
    saveAs(QStringLiteral("Alle"));
    genderAndYears(QString(), QString());
    AVGEinzelrandAlle(nullptr);
    // Each line lists the single results, then the best and the average; for example, 380 370 380
    // 375,00.
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("400 Ringe"),
                           QStringLiteral("1. Meier, Max Bär 377 377 377,00"),
                           QStringLiteral("2. Huber, Anna Adler 380 370 380 375,00"),
                           QStringLiteral("3. Fink, Eva Cobra 372 372 372,00"),
                           QStringLiteral("4. Kunz, Ida Bär 368 368 368,00"),
                           QStringLiteral("300 Ringe"),
                           QStringLiteral("1. Alt, Karl Dachs 298 296 298 297,00"),
                           QStringLiteral("2. Berg, Lisa Bär 290 290 290,00")}));

    saveAs(QStringLiteral("Jahrgang"));
    genderAndYears(QStringLiteral("2000"), QStringLiteral("2010"), QStringLiteral("1"));
    AVGSchuetze(nullptr);
    // Years 2000 to 2010 keep the shooters born 2001 and 2002. With depth 1 each class shows only
    // its first place: 375,00 beats 372,00 in the 400 class, and one shooter is left in the 300
    // class.
    EXPECT_EQ(printed(),
              (QStringList{QStringLiteral("400 Ringe"), QStringLiteral("1. Huber, Anna Adler 380 370 380 375,00"),
                           QStringLiteral("300 Ringe"), QStringLiteral("1. Berg, Lisa Bär 290 290 290,00")}));
}

TEST_F(Auswertungen, TeamsWithoutResultOfTheAskedRound)
{
    league();
    const int pass = data.pass(5001, adlerVerein, QStringLiteral("Huber"), QStringLiteral("Anna"));
    // Round 1: Adler shot with rings, Bär only with 0 rings.
    const int h1 = data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer));
    data.start(h1, pass, 'H', 370);
    data.start(h1, data.pass(5002, adlerVerein), 'G', 0);
    // Round 2: Adler shot in round 1 only.
    data.wettkampf(gruppeA, 2, QDate(2025, 10, 17), baer, adler);
    // Round 2 of group A has no starts at all, and neither does this group B match.
    data.wettkampf(gruppeB, 1, QDate(2025, 10, 3), frei, falke);
    // The scripted input answers the question for the round with "1".
    app.user.textAnswers = {QStringLiteral("1")};
    ExportPreview();

    KeineErgebnisse(nullptr);

    EXPECT_EQ(app.user.texts(QStringLiteral("input")), QStringList{QStringLiteral("für welchen Durchgang")});
    const QString text = PdfText(pdf(QStringLiteral("MannschaftenOhneErgebnis")), PdfLayout::Reading);
    // For round 1, a team whose only start scored 0 rings counts as having no result, and so does
    // a team whose match has no starts. The team with rings is not listed, and neither is the team
    // of club 999.
    EXPECT_TRUE(text.contains(QStringLiteral("Bär 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Falke 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Adler 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Frei 1")));
    // The report query is left open after the PDF is written.
    EXPECT_TRUE(dmH->reportQuery(QStringLiteral("qrkeineErgebnisse"))->query->isOpen());

    // The PDF is removed so that the second run's file is read, not the first run's.
    QFile::remove(pdf(QStringLiteral("MannschaftenOhneErgebnis")));
    app.user.textAnswers = {QStringLiteral("2")};
    ExportPreview();
    KeineErgebnisse(nullptr);
    const QString round2 = PdfText(pdf(QStringLiteral("MannschaftenOhneErgebnis")), PdfLayout::Reading);
    // In round 2 the team that shot only in round 1 has no result.
    EXPECT_TRUE(round2.contains(QStringLiteral("Adler 1"))) << round2.toStdString();
}

TEST_F(Auswertungen, RoundThatIsNoNumberEndsWithTheConversionError)
{
    league();
    app.user.textAnswers = {QStringLiteral("zwei")};
    try {
        KeineErgebnisse(nullptr);
        FAIL() << "no error";
    } catch (const AppError &e) {
        // The answer is not a number, so a conversion error ends the command as an AppError before
        // any file is written.
        EXPECT_EQ(e.message(), QStringLiteral("'zwei' ist kein gültiger Integerwert"));
    }
    EXPECT_FALSE(QFileInfo::exists(pdf(QStringLiteral("MannschaftenOhneErgebnis"))));
    // Cancelled: nothing at all.
    KeineErgebnisse(nullptr);
    EXPECT_FALSE(QFileInfo::exists(pdf(QStringLiteral("MannschaftenOhneErgebnis"))));
}

TEST_F(Auswertungen, StartersByAgeAskTheRangeFirst)
{
    league();
    const int jung = data.pass(6001, adlerVerein, QStringLiteral("Jung"), QStringLiteral("Lea"));
    const int alt = data.pass(6002, adlerVerein, QStringLiteral("Alt"), QStringLiteral("Otto"));
    data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '2012-05-01' WHERE PASS_ID = :P1"), {jung});
    data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '1960-05-01' WHERE PASS_ID = :P1"), {alt});
    const int h = data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer));
    data.start(h, jung, 'H', 180);
    data.start(h, alt, 'H', 170);
    AppFixture::whenModal<TfrAuswahlAlterVonBis>([](TfrAuswahlAlterVonBis *d) {
        // Age range 10 to 14: the starter born 2012 falls inside it, the one born 1960 does not.
        d->edVon->setText(QStringLiteral("10"));
        d->edBis->setText(QStringLiteral("14"));
        d->acUebernehmen->trigger();
    });
    ExportPreview();

    StarterNachAlter(nullptr);

    const QString text = PdfText(pdf(QStringLiteral("ErgebnisseAlterVonBis")), PdfLayout::Reading);
    EXPECT_TRUE(text.contains(QStringLiteral("Jung"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lea")));
    EXPECT_FALSE(text.contains(QStringLiteral("Otto")));
}

TEST_F(Auswertungen, StartersByAgeCancelledPrintsNothing)
{
    league();
    AppFixture::whenModal<TfrAuswahlAlterVonBis>([](TfrAuswahlAlterVonBis *d) { d->acBeenden->trigger(); });
    StarterNachAlter(nullptr);
    // Cancelling the range dialog leaves the report query unopened.
    EXPECT_FALSE(dmH->reportQuery(QStringLiteral("qrErgebnisseAlterVonBis"))->query->isOpen());
}

// ---------------------------------------------------------------- "Für Zeitungsbericht"

TEST_F(Auswertungen, BestColumnOfTheRankingsIsTheShootersBestResult)
{
    league();
    const int pass = data.pass(7101, adlerVerein, QStringLiteral("Meisterin"), QStringLiteral("Eva"));
    data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '2001-05-04', GESCHLECHT = 'W' WHERE PASS_ID = :P1"), {pass});
    data.start(data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer)), pass, 'H', 387);
    data.start(data.header(data.wettkampf(gruppeA, 2, QDate(2025, 10, 10), baer, adler)), pass, 'G', 380);

    // Both rankings are written in mode 5 into the PDF named "Rang" and must give the same
    // figures.
    for (const int report : {rfEinzelrangJahrgang, rfEinzelrangAlle}) {
        SCOPED_TRACE(report);
        AppFixture::whenModal<TfrGeschlechtJahrgang>([](TfrGeschlechtJahrgang *d) {
            d->edVon->setText(QStringLiteral("2000"));
            d->edBis->setText(QStringLiteral("2002"));
            d->acUebernehmen->trigger();
        });
        ASSERT_TRUE(PrintReportFormular(report, 5, nullptr, QStringLiteral("Rang")));
        const QString text = PdfText(pdf(QStringLiteral("Rang")), PdfLayout::Reading);
        // Rounds 387 and 380, best 387, average 383.50; the league's 400 only heads the ring class.
        EXPECT_EQ(text.count(QStringLiteral("387")), 2) << text.toStdString();
        // Either decimal separator is accepted.
        EXPECT_TRUE(text.contains(QStringLiteral("383,50")) || text.contains(QStringLiteral("383.50"))) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("400")), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("400 Ringe"))) << text.toStdString();
    }
}

TEST_F(Auswertungen, SchedulePdfOfARoundIsOpenedAndItsQueryClosed)
{
    league();
    data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer);
    app.user.textAnswers = {QStringLiteral("1")};

    TerminplanPDF(nullptr);

    // The name is made from the season's discipline and "DG" followed by the round asked for, here
    // 1.
    const QString file = pdf(QStringLiteral("Wettkampfplan Luftgewehr DG1"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList{file});
    // The query is closed again once the PDF has been written.
    EXPECT_FALSE(dmH->reportQuery(QStringLiteral("qrWettkampfplan2"))->query->isOpen());
}

TEST_F(Auswertungen, BestShootersOfTheRoundsWeek)
{
    league();
    // Only results of 370 rings or more count: 391 is listed, 350 is not.
    data.exec(QStringLiteral("UPDATE SAISONEN SET ERGEBNIS1ABRINGE = 370 WHERE SAISON_ID = :P1"), {saison});
    const int h1 = data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 1), adler, baer));
    data.start(h1, data.pass(7001, adlerVerein, QStringLiteral("Meisterin"), QStringLiteral("Eva")), 'H', 391);
    data.start(h1, data.pass(7002, adlerVerein, QStringLiteral("Schwach"), QStringLiteral("Tim")), 'H', 350);
    // The following week counts for the next round only.
    const int h2 = data.header(data.wettkampf(gruppeA, 2, QDate(2025, 10, 8), baer, adler));
    data.start(h2, data.pass(7003, adlerVerein, QStringLiteral("Spaeter"), QStringLiteral("Udo")), 'G', 395);
    app.user.textAnswers = {QStringLiteral("1")};

    BestschuetzenPDF(nullptr);

    const QString file = pdf(QStringLiteral("Bestschützen Luftgewehr DG1"));
    const QString text = PdfText(file, PdfLayout::Reading);
    EXPECT_TRUE(text.contains(QStringLiteral("Meisterin"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Schwach")));
    EXPECT_FALSE(text.contains(QStringLiteral("Spaeter")));
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), QStringList{file});
    // All three queries the list uses are closed afterwards.
    for (const char *q : {"qrWettkampf2", "qrBestschuetzen1", "qrBestschuetzen2"})
        EXPECT_FALSE(dmH->reportQuery(QString::fromLatin1(q))->query->isOpen()) << q;
}

TEST_F(Auswertungen, BestShootersOfARoundWithoutMatchAreEmpty)
{
    league();
    app.user.textAnswers = {QStringLiteral("9")};
    // Round 9 has no match, yet a PDF is still written.
    BestschuetzenPDF(nullptr);
    EXPECT_TRUE(QFileInfo::exists(pdf(QStringLiteral("Bestschützen Luftgewehr DG9"))));
}

QStringList RtfParagraphs(const QString &file)
{
    QTextDocument doc;
    EXPECT_TRUE(LoadRtfFile(file, doc)) << file.toStdString();
    // Paragraph separators are turned into '\n' first, so both kinds of break split the text into
    // one entry per paragraph.
    return doc.toPlainText().split(QChar::ParagraphSeparator).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

TEST_F(Auswertungen, ScheduleAsRichTextForEachHalf)
{
    league(QStringLiteral("RWK 2025/26"));
    // Group A: rounds 1 (two days) in the first half, round 2 in the second; group B starts
    // on group A's last day and has a bye.
    data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer);
    data.wettkampf(gruppeA, 1, QDate(2025, 10, 4), baer, adler);
    data.wettkampf(gruppeB, 1, QDate(2025, 10, 4), frei, falke);
    data.wettkampf(gruppeA, 2, QDate(2025, 11, 7), baer, adler);

    TerminplanRTF(nullptr);

    const QString folder = ExeDir() + QStringLiteral("/Export/RTF");
    // In the file name the season name loses its space and slash: "RWK 2025/26" becomes
    // "RWK202526", prefixed with the half.
    const QString vorrunde = folder + QStringLiteral("/Vorrunde_TerminplanRWK202526.rtf");
    const QString rueckrunde = folder + QStringLiteral("/Rückrunde_TerminplanRWK202526.rtf");
    ASSERT_TRUE(QFileInfo::exists(vorrunde));
    ASSERT_TRUE(QFileInfo::exists(rueckrunde));
    // The export folder is opened once per half, not the files themselves.
    EXPECT_EQ(app.user.texts(QStringLiteral("open")), (QStringList{folder, folder}));
    // Each half holds: a heading with the start time, the league's footer text, an empty
    // paragraph, and then for each group its name and one "date: home-guest" line per match.
    EXPECT_EQ(RtfParagraphs(vorrunde),
              (QStringList{QStringLiteral("RWK 2025/26: Start Rundenwettkampf 19:30:00 Uhr"),
                           QStringLiteral("Beginn jeweils 19:30"), QString(), QStringLiteral("Kreisliga A"),
                           QStringLiteral("03.10.25: Adler 1-Bär 2"), QStringLiteral("04.10.25: Bär 2-Adler 1"),
                           QStringLiteral("Kreisliga B"), QStringLiteral("04.10.25: Frei-Falke 1")}));
    EXPECT_EQ(RtfParagraphs(rueckrunde),
              (QStringList{QStringLiteral("RWK 2025/26: Start Rundenwettkampf 19:30:00 Uhr"),
                           QStringLiteral("Beginn jeweils 19:30"), QString(), QStringLiteral("Kreisliga A"),
                           QStringLiteral("07.11.25: Bär 2-Adler 1")}));
    QTextDocument doc;
    ASSERT_TRUE(LoadRtfFile(vorrunde, doc));
    // The heading, the footer text and the group names are bold, whether the bold is set on the
    // block or on its first fragment; the match lines are not bold.
    for (int block : {0, 1, 3, 6})
        EXPECT_TRUE(doc.findBlockByNumber(block).charFormat().font().bold() ||
                    doc.findBlockByNumber(block).begin().fragment().charFormat().font().bold()) << block;
    for (int block : {4, 5, 7})
        EXPECT_FALSE(doc.findBlockByNumber(block).begin().fragment().charFormat().font().bold()) << block;
    const QByteArray raw = ReadBytes(vorrunde);
    // The font name appears in the raw RTF.
    EXPECT_TRUE(raw.contains("Arial")) << raw.left(300).toStdString();
}

// ---------------------------------------------------------------- "Ins Internet stellen"

TEST_F(Auswertungen, TitleTakesCodeAndTheSportYearsLastDigits)
{
    league();
    // The title is the report name plus the discipline code and the last two digits of sport year
    // 2025. Code 10 has no title.
    EXPECT_EQ(GetAuswertungTitel(3), QStringLiteral("Einzelrang je Klasse (LG-25)"));
    EXPECT_EQ(GetAuswertungTitel(9), QStringLiteral("Einzelrang Jahrgang (LG-25)"));
    EXPECT_EQ(GetAuswertungTitel(10), QString());
}

TEST_F(Auswertungen, PublishingAskedNoDoesNothing)
{
    league();
    // Answering no to the warning ends the command: no further question is asked and no input is
    // requested.
    app.user.questionAnswers = {false};
    AVGMannschaftsTabelle(nullptr);
    // Asked under the warning symbol, not as a plain question.
    EXPECT_EQ(app.user.texts(QStringLiteral("warningQuestion")),
              QStringList{QStringLiteral("ACHTUNG: Wollen Sie wirklich die Auswertung ins Internet stellen?")});
    EXPECT_TRUE(app.user.texts(QStringLiteral("question")).isEmpty());
    EXPECT_TRUE(app.user.texts(QStringLiteral("input")).isEmpty());
}

TEST_F(Auswertungen, PublishingWithoutTemplateGivesTheNotice)
{
    league();
    // Without its template no PDF is written, so the notice names the expected path and no upload
    // window opens.
    QFile::remove(app.home.file(QStringLiteral("FRReports/rfMannschaftenDurchschnitt.fr3")));
    app.user.questionAnswers = {true};
    AVGMannschaftsTabelle(nullptr);
    const QStringList notices = app.user.texts(QStringLiteral("information"));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last(), QStringLiteral("Die Datei wurde nicht gefunden.\r\n")
                                  + LocalPath(PDFExportPath) + QStringLiteral("Mannschaften Durchschnitt Alle (LG-25)"));
    EXPECT_EQ(frFTPTransfer, nullptr);
}

TEST_F(Auswertungen, EachPublishingSetsTheTeamOrdering)
{
    league();
    EditableQuery *q = dmH->reportQuery(QStringLiteral("qrMannschaftenDurchschnitt"))->query;
    // No upload: the PDF folder is left without files by a missing template.
    QFile::remove(app.home.file(QStringLiteral("FRReports/rfMannschaftenDurchschnitt.fr3")));
    QFile::remove(app.home.file(QStringLiteral("FRReports/rfMannschaftenDurchschnittLigaGrp.fr3")));
    // One yes for each of the two commands.
    app.user.questionAnswers = {true, true};
    AVGMannschaftsTabelleLigga(nullptr);
    // The per-class command sets ordering 1 and the plain one sets 0; the season parameter is the
    // active season.
    EXPECT_EQ(q->ordering(), 1);
    AVGMannschaftsTabelle(nullptr);
    EXPECT_EQ(q->ordering(), 0);
    EXPECT_EQ(q->param(QStringLiteral("saison_id")).toInt(), saison);
}

class Publishing : public Auswertungen
{
protected:
    void SetUp() override
    {
        Auswertungen::SetUp();
        // The upload root must exist in the server's folder before the server starts.
        QDir().mkpath(app.home.file(QStringLiteral("server/ergebnisse")));
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        server.useInSettings();
        // This is the remote root under which uploads land.
        ErgebnisseFtpRoot = QStringLiteral("/ergebnisse");
    }

    void TearDown() override
    {
        // The settings that point at the test server are dropped before the base teardown runs.
        ForgetFtpSettings();
        Auswertungen::TearDown();
    }

    // This member is initialised before SetUp runs, and it serves the "server" folder of the
    // scratch home.
    FtpTestServer server{app.home.file(QStringLiteral("server"))};
};

TEST_F(Publishing, TeamAveragesGoToTheSeasonsFolderOnTheServer)
{
    league();
    const int h = data.header(data.wettkampf(gruppeA, 1, QDate(2025, 10, 3), adler, baer));
    data.start(h, data.pass(8001, adlerVerein), 'H', 380);
    app.user.questionAnswers = {true};
    // The answer to the suffix question is added to the file name just before ".pdf".
    app.user.textAnswers = {QStringLiteral("(korrigiert)")};
    QStringList protocol;
    // The protocol is read before and after sending, and the handler also checks that the global
    // points at this window.
    AppFixture::whenModal<TfrFTPTransfer>([&protocol](TfrFTPTransfer *w) {
        protocol << w->moProtokoll->toPlainText();
        EXPECT_EQ(w, frFTPTransfer);
        w->acSenden->trigger();
        protocol << w->moProtokoll->toPlainText();
        w->acBeenden->trigger();
    });

    AVGMannschaftsTabelle(nullptr);

    const QString name = QStringLiteral("Mannschaften Durchschnitt Alle (LG-25)(korrigiert).pdf");
    ASSERT_EQ(protocol.size(), 2);
    EXPECT_EQ(protocol[0], QStringLiteral("Bereit zum Übertragen ") + name);
    EXPECT_TRUE(protocol[1].contains(QStringLiteral("Übertragung abgeschlossen"))) << protocol[1].toStdString();
    // On the server the file lands below /ergebnisse in rwk/2024/Luftgewehr/Schnitte, byte for
    // byte the same as the local PDF.
    const QString uploaded = app.home.file(QStringLiteral("server/ergebnisse/rwk/2024/Luftgewehr/Schnitte/") + name);
    EXPECT_EQ(ReadBytes(uploaded), ReadBytes(LocalPath(PDFExportPath) + name));
    const QString text = PdfText(uploaded, PdfLayout::Reading);
    EXPECT_TRUE(text.contains(QStringLiteral("Adler"))) << text.toStdString();
    // The global is cleared once the transfer window has closed.
    EXPECT_EQ(frFTPTransfer, nullptr);
    EXPECT_EQ(app.user.texts(QStringLiteral("input")),
              QStringList{QStringLiteral("Wollen Sie einen Zusatz angeben z.B.:(korrigiert)")});
}

TEST_F(Publishing, PublishedPdfIsNamedInTheMainWindowsStatusLine)
{
    league();
    QMainWindow main;
    main.statusBar()->show();
    QWidget caller(&main);
    main.setCentralWidget(&caller);
    main.show();
    app.user.questionAnswers = {true};
    AppFixture::whenModal<TfrFTPTransfer>([](TfrFTPTransfer *w) { w->acBeenden->trigger(); });

    AVGMannschaftsTabelleLigga(&caller);

    const QString file = LocalPath(PDFExportPath) + QStringLiteral("Mannschaften Durchschnitt je Klasse (LG-25).pdf");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Datei geschrieben: ") + QDir::toNativeSeparators(file));
}

TEST_F(Publishing, CancelledRankingNeverPublishesALeftOverFile)
{
    league();
    const QString left = LocalPath(PDFExportPath) + QStringLiteral("Einzelrang je Klasse (LG-25).pdf");
    QDir().mkpath(QFileInfo(left).path());
    // A stale file is put in place first, under exactly the name the ranking would use.
    WriteBytes(left, "alte Fassung");
    app.user.questionAnswers = {true};
    // The minimum-starts dialog is cancelled.
    AppFixture::whenModal<TfrAuswahlMindeststarts>([](TfrAuswahlMindeststarts *d) { d->acBeenden->trigger(); });

    AVGLigaEinzelrangInternet(nullptr);

    EXPECT_EQ(frFTPTransfer, nullptr) << "no upload dialog";
    EXPECT_FALSE(QFileInfo::exists(app.home.file(QStringLiteral("server/ergebnisse/rwk/2024/Luftgewehr/Schnitte/"
                                                                "Einzelrang je Klasse (LG-25).pdf"))));
    // Despite the stale copy, the notice reports the expected file as not found, and nothing
    // reaches the server.
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).last().startsWith(QStringLiteral("Die Datei wurde nicht gefunden.")));
}

TEST(AuswertungenRegistry, EveryActionIsRegistered)
{
    QStringList names;
    // The callback only collects names. The parent getter returns null because no action is run.
    RegisterAuswertungen([&names](const QString &name, std::function<void()>) { names << name; },
                         [] { return static_cast<QWidget *>(nullptr); });
    // There are 19 registrations in all, and a sample of their names is checked.
    EXPECT_EQ(names.size(), 19);
    for (const char *n : {"acAVGLigaEinzelrang", "ackeineErgebnisse", "acTerminplanRTF", "acBestschuetzenPDF",
                          "acAVGMannschaftsTabelleLigga", "acAVGEinzelrangDurchschnittAlleInternet"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
}

} // namespace
