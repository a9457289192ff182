/*
 * Drives the season window, the season choice dialog and the main window against a database seeded
 * with one discipline, one Gau and two seasons, then checks both the widgets and the stored rows.
 * SetUp connects first because the generator call and the inserts go through that connection. It
 * re-reads the active-season query last, so each test starts from the stored setting. Herbst is
 * added before Winter but has the later sport year, so any list ordered by sport year shows Winter
 * first. Modal pickers and dialogs are answered by handlers registered with AppFixture::whenModal
 * before the action that opens them.
 */
#include "AppFixture.h"
#include "AuswahlSaison.h"
#include "DbGrid.h"
#include "FRPrint.h"
#include "LeagueData.h"
#include "Main1.h"
#include "Openers.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Readini.h"
#include "Saisonen.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

namespace {
class Seasons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        // The discipline key comes from the generator rather than a fixed number. It is kept in
        // disziplin for every season insert and for the stored-row check.
        disziplin = data.value(QStringLiteral("SELECT GEN_ID(GEN_DISZIPLINEN_ID, 1) FROM RDB$DATABASE")).toInt();
        data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN, ZENTELWERTUNG) "
                                 "VALUES (:P1, '1.10', 'Luftgewehr', 'N')"), {disziplin});
        // Gau 1 is the only Gau, so a picker that takes its current row can only land on it.
        data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Süd')"));
        herbst = addSeason(QStringLiteral("Herbst"), 2025);
        winter = addSeason(QStringLiteral("Winter"), 2024);
        // Both queries are loaded here so every test starts with the settings row open and the
        // active-season list current.
        dmH->qrEinstellungen->open();
        dmH->qrAktiveSaison->refresh();
    }

    int addSeason(const QString &name, int year)
    {
        // Each season takes a fresh key from GEN_SAISONEN_ID, narrowed to int to match the test's
        // keys, and is inserted visible with AUSBLENDEN 'N'.
        const int id = int(dmH->coTNLX.genId(QStringLiteral("GEN_SAISONEN_ID")));
        data.exec(QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR, AUSBLENDEN, "
                                 "OFFLINEDBERZEUGT) VALUES (:P1, :P2, 1, :P3, :P4, 'N', 'N')"),
                  {id, disziplin, name, year});
        return id;
    }

    // Reads the stored choice straight from the table, not through any query, so it shows what was
    // really posted.
    int storedSeason() { return data.value(QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).toInt(); }

    // Finds the data edit named after its column and selects its text so the typed keys replace
    // it, then types like a user. The ASSERT ends only this helper, not the calling test, when the
    // edit is missing.
    static void type(TfrListBase *w, const QString &column, const QString &text)
    {
        auto *edit = w->findChild<DbEdit *>(column);
        ASSERT_NE(edit, nullptr) << column.toStdString();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Members are built in declaration order, so app exists before data binds to dmH->coTNLX.
    AppFixture app;
    LeagueData data{dmH->coTNLX};
    int disziplin = 0;
    int herbst = 0;
    int winter = 0;
};
} // namespace

TEST_F(Seasons, NewSeasonStartsWithTheRuleDefaults)
{
    WindowArea area;
    area.use();
    auto *w = ShowChildForm<TfrSaisonen>(10);
    ASSERT_NE(w, nullptr);
    // Row 0 is Winter (2024), not Herbst (2025), although Herbst was inserted first.
    EXPECT_EQ(w->qr1->valueAt(0, w->qr1->columnIndex(QStringLiteral("SPORTJAHR"))).toInt(), 2024) << "by sport year";
    w->acDisziplinAuswaehlen->trigger(); // browsing: nothing opens
    w->acEinfuegen->trigger();
    EXPECT_EQ(w->qr1->value(QStringLiteral("PROZENTREGELUNG")).toInt(), 30);
    EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("ERGEBNIS1MAXRINGE")).toDouble(), 400);
    EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("ERGEBNIS1ABRINGE")).toDouble(), 360);
    EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("ERGEBNIS2MAXRINGE")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(w->qr1->value(QStringLiteral("ERGEBNIS2ABRINGE")).toDouble(), 270);
    EXPECT_TRUE(w->qr1->value(QStringLiteral("SPORTJAHR")).isNull());
    EXPECT_EQ(w->qr1->text(QStringLiteral("OFFLINEDBERZEUGT")), QStringLiteral("N"));

    // The choice buttons fill the keys and show the chosen rows.
    AppFixture::whenModal<TfrListBase>([](TfrListBase *picker) {
        picker->runSearchAndShowGrid();
        picker->acUebernehmen->trigger();
    });
    w->acDisziplinAuswaehlen->trigger();
    // Same for the Gau picker, which can only find Gau 1.
    AppFixture::whenModal<TfrListBase>([](TfrListBase *picker) {
        picker->runSearchAndShowGrid();
        picker->acUebernehmen->trigger();
    });
    w->acGauAuswaehlen->trigger();
    EXPECT_EQ(w->qr1->text(QStringLiteral("DISZIPLIN")), QStringLiteral("Luftgewehr"));
    EXPECT_EQ(w->qr1->text(QStringLiteral("GAU")), QStringLiteral("Süd"));
    // Sport year 2026 differs from both seeded seasons, so the query below finds just the new row.
    type(w, QStringLiteral("SPORTJAHR"), QStringLiteral("2026"));
    type(w, QStringLiteral("BEZEICHNUNG"), QStringLiteral("Fruehjahr"));
    type(w, QStringLiteral("STARTZEIT"), QStringLiteral("19:30"));
    w->acBestaetigen->trigger();
    // value(0) gives an empty map when no row matched, so the checks below fail instead of
    // crashing.
    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM SAISONEN WHERE SPORTJAHR = 2026")).value(0);
    EXPECT_EQ(row.value(QStringLiteral("BEZEICHNUNG")).toString(), QStringLiteral("Fruehjahr"));
    EXPECT_EQ(row.value(QStringLiteral("DISZIPLIN_ID")).toInt(), disziplin);
    EXPECT_EQ(row.value(QStringLiteral("GAU_ID")).toInt(), 1);
    // The typed text 19:30 must have been parsed into the time column.
    EXPECT_EQ(row.value(QStringLiteral("STARTZEIT")).toTime(), QTime(19, 30));
    EXPECT_EQ(row.value(QStringLiteral("PROZENTREGELUNG")).toInt(), 30);
    w->close();
    area.release();
}

TEST_F(Seasons, ChoiceStoresTheSeasonAndCancelKeepsTheStoredOne)
{
    RegisterWindowOpeners();
    TfrMain1 main;
    // With nothing stored yet, the label shows the not-chosen text.
    main.OpenAktiveSaison();
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Saison nicht ausgewählt!"));

    // Moving the dialog's query to Winter and accepting should store Winter.
    AppFixture::whenModal<TfrAuswahlSaison>([this](TfrAuswahlSaison *d) {
        dmH->qrAktiveSaison->locateKey(winter);
        d->acUebernehmen->trigger();
    });
    main.action(QStringLiteral("acSaisonAuswaehlen"))->trigger();
    EXPECT_EQ(storedSeason(), winter);
    // The label joins the season name with the discipline number and name in brackets.
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Winter [1.10 Luftgewehr ]"));
    // Passes either when the choice enabled the leagues action or when no opener is registered for
    // it at all.
    EXPECT_TRUE(main.action(QStringLiteral("acLigen"))->isEnabled() || !HasActionOpener(QStringLiteral("acLigen")));
    // Accepting a season also writes the program INI, recognised by its Database section.
    EXPECT_TRUE(ReadBytes(ProgramIni()).contains("[Database]")) << "the program INI is written";

    // The query is moved to Herbst, but the dialog is left with acBeenden, so the choice must be
    // undone.
    AppFixture::whenModal<TfrAuswahlSaison>([this](TfrAuswahlSaison *d) {
        dmH->qrAktiveSaison->locateKey(herbst);
        d->acBeenden->trigger();
    });
    main.action(QStringLiteral("acSaisonAuswaehlen"))->trigger();
    EXPECT_EQ(storedSeason(), winter);
    EXPECT_EQ(dmH->ActiveSaisonID(), winter) << "the query is back on the stored season";
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Winter [1.10 Luftgewehr ]"));
}

TEST_F(Seasons, HidingTheActiveSeasonLeavesNone)
{
    RegisterWindowOpeners();
    // A no-op opener for acLigen lets the action be enabled while a season is active without
    // opening a real window.
    SetActionOpener(QStringLiteral("acLigen"), [] {});
    // Herbst is made active in the table, and the settings query is re-read before the main window
    // reads it.
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {herbst});
    dmH->qrEinstellungen->refresh();
    TfrMain1 main;
    main.OpenAktiveSaison();
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Herbst [1.10 Luftgewehr ]"));
    EXPECT_TRUE(main.action(QStringLiteral("acLigen"))->isEnabled());

    auto *w = ShowChildForm<TfrSaisonen>(10);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->qr1->locateKey(herbst));
    w->acBearbeiten->trigger();
    // Ticking AUSBLENDEN on the active season and posting must clear the active season.
    w->findChild<DbCheckBox *>(QStringLiteral("AUSBLENDEN"))->click();
    w->acBestaetigen->trigger();
    EXPECT_EQ(dmH->ActiveSaisonID(), 0);
    EXPECT_EQ(main.lbSaison->text(), QStringLiteral("Saison nicht ausgewählt!"));
    EXPECT_FALSE(main.action(QStringLiteral("acLigen"))->isEnabled());
    // Re-registering replaces the no-op opener set above for the tests that follow.
    RegisterWindowOpeners();
}

TEST_F(Seasons, ChoiceDialogListsOnlyVisibleSeasons)
{
    // Herbst is hidden directly in the table, leaving one visible season.
    data.exec(QStringLiteral("UPDATE SAISONEN SET AUSBLENDEN = 'J' WHERE SAISON_ID = :P1"), {herbst});
    AppFixture::whenModal<TfrAuswahlSaison>([](TfrAuswahlSaison *d) {
        EXPECT_EQ(d->grSaisonen->model()->rowCount(), 1);
        // Closing without accepting makes SelectAktiveSaison return 0.
        d->close();
    });
    EXPECT_EQ(SelectAktiveSaison(), 0);
}

TEST_F(Seasons, SeasonListPrintsToPdf)
{
    // The report template is copied into the home FRReports folder so the print has its layout
    // there.
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfSaisonen.fr3"), templates + QStringLiteral("/rfSaisonen.fr3"));
    WindowArea area;
    area.use(10);
    InstallPrintReportFormular();
    auto *w = ShowChildForm<TfrSaisonen>(10);
    ASSERT_NE(w, nullptr);
    // The query's ordering is recorded to prove that printing leaves it as it was.
    const int ordering = w->qr1->ordering();
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    EXPECT_EQ(w->qr1->ordering(), ordering);
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Saisonen.pdf"));
    // If no PDF appears, the messages shown to the user are joined into the failure text.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    // pdftotext with -layout and the output '-' writes the PDF's text to standard output, keeping
    // the line order.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 10000 ms for the tool.
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const char *part : {"Saisonen-Liste", "Herbst", "Winter", "Luftgewehr", "1.10", "Süd"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // Winter appears before Herbst because the list is ordered by sport year.
    EXPECT_LT(text.indexOf(QStringLiteral("Winter")), text.indexOf(QStringLiteral("Herbst"))) << "by sport year";
    area.release();
}
