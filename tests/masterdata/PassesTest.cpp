/*
 * Drives the pass, second-club and blocked-pass windows through actions, pickers and real key,
 * mouse and focus input, then checks stored rows, checksums, recorded user texts and printed PDFs.
 * The Passes fixture connects and takes the window area with 10. On teardown it clears the print
 * hook before releasing the area. Its helpers make clubs inside a district and draw second-club
 * entries and disciplines from the database generators. They also script pickers ahead of the call
 * that opens them and read a printed list back with pdftotext. Several blocked-pass tests loop
 * over cases, opening a fresh window and clearing recorded texts for each.
 */
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "Disziplinen.h"
#include "FRPrint.h"
#include "GesperrtePaesse.h"
#include "LeagueData.h"
#include "ListBase.h"
#include "Main1.h"
#include "Paesse.h"
#include "QtPrinters.h"
#include "Vereine.h"
#include "WexlDateUtil.h"
#include "WidgetDriver.h"
#include "Wexllib.h"
#include "WindowOpeners.h"
#include "Zweitvereine.h"
#include "WindowArea.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QStyleOptionTitleBar>
#include <QTest>

namespace {
// app is constructed before data, and data takes dmH->coTNLX at construction, before SetUp
// connects.
class Passes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // app.connect() runs before area.use(10); the tests pass the same 10 to ShowChildForm and
        // the pickers.
        app.connect();
        area.use(10);
    }
    void TearDown() override
    {
        // printedText installs a print hook. Clearing it here, before the area is released, keeps
        // it from reaching the next test, even when an ASSERT ended this one early.
        SetPrintReportHook({});
        area.release();
    }

    // SV Tell with its pass 100, the window area shown for "Gesperrte Pässe".
    void showBlockedPassesArea()
    {
        // Pass 100 of club 7001 is made for Adler, Eva. The area is sized, shown and activated so
        // that clicks, key focus and the frame's close button reach the windows inside it.
        data.pass(100, verein(7001, QStringLiteral("SV Tell")), QStringLiteral("Adler"), QStringLiteral("Eva"));
        area.resize(900, 600);
        area.show();
        Activate(&area);
    }
    // "Gesperrte Pässe" on an empty table, the window area active again (a picker of a case
    // before took the activation).
    TfrGesperrtePaessse *openEmptyBlockedPasses()
    {
        // Every row is removed, so each case starts empty and the later checks can expect exactly
        // one stored row.
        data.exec(QStringLiteral("DELETE FROM GESPERRTEPAESSE"));
        auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
        Activate(&area);
        return w;
    }
    // A window left open by a failed case does not meet the next one.
    void closeLeftOpen(const QPointer<TfrGesperrtePaessse> &open)
    {
        // QPointer turns null once the window is destroyed, and then there is nothing to close.
        if (!open)
            return;
        // Yes is queued for the discard question the close may ask, so the window does close.
        app.user.questionAnswers = {true};
        open->close();
    }
    // A click into the field, all of it selected and typed over.
    static void typeInto(DbEdit *edit, const QString &text)
    {
        // Unlike type(), the field receives focus and key events here, so the window's handlers
        // for focus and keys run as they would for a user.
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    static void type(TfrListBase *w, const QString &column, const QString &text)
    {
        // The edit is searched in the whole window, not only in a detail box.
        auto *edit = w->findChild<DbEdit *>(column);
        ASSERT_NE(edit, nullptr) << column.toStdString();
        edit->selectAll();
        // insert sets the text without key events and without moving focus, so nothing the window
        // does on leaving a field is started by it.
        edit->insert(text);
    }

    // Picks the row of the key in the next picker of type Window.
    template <typename Window>
    static void pickKey(int key)
    {
        // The callback runs in the next modal picker of type Window, so it is registered before
        // the call that opens it.
        AppFixture::whenModal<Window>([key](Window *w) {
            // The picker opens on its search form. Running the search lists all rows, so locateKey
            // can find the key.
            w->runSearchAndShowGrid();
            if (w->qr1->locateKey(key))
                w->acUebernehmen->trigger();
            else {
                // Even without the key the picker is closed, so the modal call returns and the
                // test goes on.
                ADD_FAILURE() << "no row " << key;
                w->acBeenden->trigger();
            }
        });
    }

    template <typename Window>
    static void cancelPicker()
    {
        // Beenden closes the picker without a choice, and the calling action treats that as
        // cancelled.
        AppFixture::whenModal<Window>([](Window *w) { w->acBeenden->trigger(); });
    }

    // Prints the window's list to PDF and reads the file back.
    QString printedText(TfrListBase *w, const QString &templateName)
    {
        // The template is copied from TNX_FRREPORTS_DIR into FRReports under the fixture's home.
        // QFile::copy does not overwrite, so an existing copy stays.
        const QString templates = app.home.file(QStringLiteral("FRReports"));
        QDir().mkpath(templates);
        QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/") + templateName, templates + QLatin1Char('/') + templateName);
        // Printing goes through the hook installed here, and TearDown clears it.
        InstallPrintReportFormular();
        w->Print(PrintMode::Pdf);
        // The first PDF found anywhere under export is read, so a test that prints twice removes
        // export in between.
        QDirIterator pdfs(app.home.file(QStringLiteral("export")), {QStringLiteral("*.pdf")}, QDir::Files,
                          QDirIterator::Subdirectories);
        if (!pdfs.hasNext()) {
            ADD_FAILURE() << "no PDF: " << app.user.texts().join(QLatin1Char('|')).toStdString();
            return QString();
        }
        QProcess pdftotext;
        // -layout keeps the page's columns on their lines, so names appear in the text in the
        // printed order.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs.next(), QStringLiteral("-")});
        // EXPECT is used rather than ASSERT because gtest allows ASSERT only in functions
        // returning void.
        EXPECT_TRUE(pdftotext.waitForFinished(10000));
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    }

    // A club of a district, so that the club picker lists it.
    int verein(int vereinsNr, const QString &name)
    {
        // Only the first call creates district 1; later calls reuse it.
        if (data.value(QStringLiteral("SELECT COUNT(*) FROM GAUE WHERE GAU_ID = 1")).toInt() == 0)
            data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Schwaben')"));
        const int key = data.verein(vereinsNr, name);
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = 1 WHERE VEREIN_ID = :P1"), {key});
        return key;
    }

    int zweitverein(int passId, QVariant vereinId, QVariant disziplinId)
    {
        // The key is drawn from the Firebird generator GEN_ZWEITVEREINE_ID through the one-row
        // RDB$DATABASE table.
        const int key = data.value(QStringLiteral("SELECT GEN_ID(GEN_ZWEITVEREINE_ID, 1) FROM RDB$DATABASE")).toInt();
        // A null QVariant for club or discipline stores NULL, as entries from older installations
        // hold.
        data.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID, DBASEABGLEICH) "
                                 "VALUES (:P1, :P2, :P3, :P4, 'N')"),
                  {key, passId, vereinId, disziplinId});
        return key;
    }

    int disziplin(const QString &nr, const QString &name)
    {
        // Disciplines get their keys the same way, from GEN_DISZIPLINEN_ID.
        const int key = data.value(QStringLiteral("SELECT GEN_ID(GEN_DISZIPLINEN_ID, 1) FROM RDB$DATABASE")).toInt();
        data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (:P1, :P2, :P3)"),
                  {key, nr, name});
        return key;
    }

    static QStringList columnTexts(EditableQuery *q, const QString &column)
    {
        QStringList texts;
        // fetchAll runs first, so rowCount covers every row the query yields before the loop reads
        // them.
        q->fetchAll();
        for (int row = 0; row < q->rowCount(); ++row)
            texts << VariantText(q->valueAt(row, q->columnIndex(column)));
        return texts;
    }

    AppFixture app;
    WindowArea area;
    LeagueData data{dmH->coTNLX};
};

// Sum adds the ByteSum of each text. Addition ignores order, so the expectations may list the
// texts in any order.
int Sum(const QStringList &texts)
{
    int sum = 0;
    for (const QString &t : texts)
        sum += ByteSum(t);
    return sum;
}
} // namespace

TEST_F(Passes, PassCreatedByHandCarriesItsChecksumAndMark)
{
    const int club = verein(7001, QStringLiteral("SV Tell"));
    auto *w = ShowChildForm<TfrPaesse>(10);
    ASSERT_NE(w, nullptr);
    w->acEinfuegen->trigger();
    const int key = w->qr1->value(QStringLiteral("PASS_ID")).toInt();
    EXPECT_GT(key, 0) << "drawn from the generator when the insert begins";
    // A pass created in this window is marked MANUELLENEUANLAGE "J".
    EXPECT_EQ(w->qr1->text(QStringLiteral("MANUELLENEUANLAGE")), QStringLiteral("J"));
    // The club picker is scripted first. VereinAuswaehlen then opens it, and the chosen club's
    // name appears in VEREIN.
    pickKey<TfrVereine>(club);
    w->acVereinAuswaehlen->trigger();
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("VEREIN"))->text(), QStringLiteral("SV Tell"));
    type(w, QStringLiteral("PASSNR"), QStringLiteral("4711"));
    type(w, QStringLiteral("NAMEN"), QStringLiteral("Müller"));
    type(w, QStringLiteral("VORNAME"), QStringLiteral("Anna"));
    // The date is typed as dd.MM.yyyy and stored as 15 March 1990.
    type(w, QStringLiteral("GEBURTSDATUM"), QStringLiteral("15.03.1990"));
    auto *gender = w->findChild<DbChoiceCombo *>(QStringLiteral("GESCHLECHT"));
    ASSERT_NE(gender, nullptr);
    // The entry is found by its text and its index is selected. activated is emitted by hand
    // because setCurrentIndex does not send it.
    const int men = gender->findText(QStringLiteral("Männlich"));
    ASSERT_GE(men, 0);
    gender->setCurrentIndex(men);
    emit gender->activated(men);
    w->acBestaetigen->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse);

    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM PASS WHERE PASS_ID = :P1"), {key}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("VEREIN_ID")).toInt(), club);
    EXPECT_EQ(row.value(QStringLiteral("GESCHLECHT")).toString(), QStringLiteral("M")) << "the rankings ask for M";
    EXPECT_EQ(row.value(QStringLiteral("GEBURTSDATUM")).toDate(), QDate(1990, 3, 15));
    EXPECT_EQ(row.value(QStringLiteral("MANUELLENEUANLAGE")).toString(), QStringLiteral("J"));
    EXPECT_EQ(row.value(QStringLiteral("DBASEABGLEICH")).toString(), QStringLiteral("N"));
    // SCHUETZE is stored as the surname, a comma and the first name.
    EXPECT_EQ(row.value(QStringLiteral("SCHUETZE")).toString(), QStringLiteral("Müller, Anna"));
    // The checksum adds the byte sums of nine texts: key, PASSNR, club key, surname, first name,
    // birth date as DateToStr writes it, GESCHLECHT, DBASEABGLEICH and MANUELLENEUANLAGE.
    EXPECT_EQ(row.value(QStringLiteral("CHECKSUM")).toInt(),
              Sum({QString::number(key), QStringLiteral("4711"), QString::number(club), QStringLiteral("Müller"),
                   QStringLiteral("Anna"), DateToStr(QDate(1990, 3, 15)), QStringLiteral("M"), QStringLiteral("N"),
                   QStringLiteral("J")}));
    EXPECT_EQ(w->sbPanel0->text(), QString());

    // After an edit the panel shows "Verändert!", and CHECKSUM keeps the value stored with the
    // insert.
    w->acBearbeiten->trigger();
    type(w, QStringLiteral("VORNAME"), QStringLiteral("Anne"));
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->sbPanel0->text(), QStringLiteral("Verändert!"));
    EXPECT_EQ(data.value(QStringLiteral("SELECT CHECKSUM FROM PASS WHERE PASS_ID = :P1"), {key}).toInt(),
              row.value(QStringLiteral("CHECKSUM")).toInt());

    // A cancelled club choice leaves the row as it is.
    w->acBearbeiten->trigger();
    // A cancelled club picker in edit mode leaves VEREIN_ID at the old club.
    cancelPicker<TfrVereine>();
    w->acVereinAuswaehlen->trigger();
    EXPECT_EQ(w->qr1->value(QStringLiteral("VEREIN_ID")).toInt(), club);
    // The edit is discarded, so the window is not left editing.
    w->acVerwerfen->trigger();
}

TEST_F(Passes, PassPickersReturnNumberOrKeyOrZero)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int hubertus = verein(7002, QStringLiteral("Hubertus"));
    // Pass 300 is stored with club 0. The picker below shows it with an empty VEREIN and still
    // lists it.
    const int a = data.pass(100, tell, QStringLiteral("Adler"));
    data.pass(200, hubertus, QStringLiteral("Bauer"));
    const int c = data.pass(300, 0, QStringLiteral("Clubless"));

    // SelectPassNr with club number 7001 opens the picker on its search form with VEREINSNR
    // already filled in.
    AppFixture::whenModal<TfrPaesse>([](TfrPaesse *w) {
        EXPECT_FALSE(w->gridVisible());
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Search);
        auto *number = w->findChild<DbEdit *>(QStringLiteral("VEREINSNR"));
        EXPECT_EQ(number->text(), QStringLiteral("7001"));
        // Return runs the search restricted to club 7001, which lists only pass 100.
        QTest::keyClick(number, Qt::Key_Return);
        EXPECT_TRUE(w->gridVisible());
        EXPECT_EQ(columnTexts(w->qr1, QStringLiteral("PASSNR")), QStringList{QStringLiteral("100")});
        w->acUebernehmen->trigger();
    });
    // SelectPassNr returns the pass number, 100, not the row key.
    EXPECT_EQ(SelectPassNr(10, 7001), 100);

    cancelPicker<TfrPaesse>();
    // A cancelled picker returns 0.
    EXPECT_EQ(SelectPassNr(10, 0), 0);

    // SelectPass opens with no club number filled in, and the unfiltered search lists all three
    // passes by surname.
    AppFixture::whenModal<TfrPaesse>([c](TfrPaesse *w) {
        EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("VEREINSNR"))->text(), QString());
        w->runSearchAndShowGrid();
        EXPECT_EQ(columnTexts(w->qr1, QStringLiteral("NAMEN")),
                  (QStringList{QStringLiteral("Adler"), QStringLiteral("Bauer"), QStringLiteral("Clubless")}))
            << "ordered by surname; a pass without club is listed";
        // The clubless pass shows an empty VEREIN and can be taken; SelectPass returns its key.
        ASSERT_TRUE(w->qr1->locateKey(c));
        EXPECT_EQ(w->qr1->text(QStringLiteral("VEREIN")), QString());
        w->acUebernehmen->trigger();
    });
    EXPECT_EQ(SelectPass(10), c);
    // pickKey works for the pass picker too, returning the key of pass a.
    pickKey<TfrPaesse>(a);
    EXPECT_EQ(SelectPass(10), a);
    cancelPicker<TfrPaesse>();
    EXPECT_EQ(SelectPass(10), 0);

    // A higher level number means fewer rights: level 11 may not open what needs level 10.
    CurrentUser.PrgKey = 11;
    // Both pass pickers check the level before opening and throw SilentAbort.
    EXPECT_THROW(SelectPass(10), SilentAbort);
    EXPECT_THROW(SelectPassNr(10, 0), SilentAbort);
}

TEST_F(Passes, PassListShowsEachPassesSecondClubs)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int adler = verein(7003, QStringLiteral("Adlerhorst"));
    const int lg = disziplin(QStringLiteral("1.10"), QStringLiteral("Luftgewehr"));
    const int lp = disziplin(QStringLiteral("2.10"), QStringLiteral("Luftpistole"));
    const int p1 = data.pass(100, tell, QStringLiteral("Adler"));
    const int p2 = data.pass(200, tell, QStringLiteral("Bauer"));
    // p1 gets three entries, one of them with a NULL club and discipline; p2 gets one.
    zweitverein(p1, tell, lp);
    zweitverein(p1, adler, lg);
    zweitverein(p1, QVariant(), QVariant()); // club and discipline missing
    zweitverein(p2, adler, lp);

    auto *w = ShowChildForm<TfrPaesse>(10);
    ASSERT_NE(w, nullptr);
    // Moving to p1 makes qrZweitvereine list p1's entries.
    ASSERT_TRUE(w->qr1->locateKey(p1));
    EXPECT_EQ(columnTexts(w->qrZweitvereine, QStringLiteral("VEREIN")),
              (QStringList{QString(), QStringLiteral("Adlerhorst"), QStringLiteral("SV Tell")}))
        << "ordered by club name (the database puts a missing one first); missing club and discipline still listed";
    // The grid shows the same three rows as the query.
    EXPECT_EQ(w->grZweitvereine->model()->rowCount(), 3);
    ASSERT_TRUE(w->qr1->locateKey(p2));
    // After moving to p2, only its own entry, Luftpistole, is listed.
    EXPECT_EQ(columnTexts(w->qrZweitvereine, QStringLiteral("DISZIPLIN")), QStringList{QStringLiteral("Luftpistole")});

    // Criteria in the first-club fields restrict the passes.
    w->acSuchen->trigger();
    // Both passes have SV Tell as first club, so "SV%" finds both.
    type(w, QStringLiteral("VEREIN"), QStringLiteral("SV%"));
    QTest::keyClick(w->findChild<DbEdit *>(QStringLiteral("VEREIN")), Qt::Key_Return);
    EXPECT_EQ(w->qr1->rowCount(), 2);
    w->acSuchen->trigger();
    // Adlerhorst is only a second club of the passes, so a search in the first-club field finds
    // none.
    type(w, QStringLiteral("VEREIN"), QStringLiteral("Adlerhorst"));
    QTest::keyClick(w->findChild<DbEdit *>(QStringLiteral("VEREIN")), Qt::Key_Return);
    EXPECT_EQ(w->qr1->rowCount(), 0);
}

TEST_F(Passes, SecondClubEntryChosenThroughThePickers)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int adler = verein(7003, QStringLiteral("Adlerhorst"));
    const int lg = disziplin(QStringLiteral("1.10"), QStringLiteral("Luftgewehr"));
    const int pass = data.pass(100, tell, QStringLiteral("Adler"), QStringLiteral("Eva"));
    // GESCHLECHT is set to "M" so that the picked pass's gender shows in the entry.
    data.exec(QStringLiteral("UPDATE PASS SET GESCHLECHT = 'M' WHERE PASS_ID = :P1"), {pass});

    auto *w = ShowChildForm<TfrZweitvereine>(10);
    ASSERT_NE(w, nullptr);
    // While browsing, the club action is disabled.
    EXPECT_FALSE(w->acVereinAuswaehlen->isEnabled()) << "only while a row is edited";
    w->acEinfuegen->trigger();
    const int key = w->qr1->value(QStringLiteral("ZWEITVEREIN_ID")).toInt();
    EXPECT_GT(key, 0);
    // Each picker is scripted right before the action that opens it: club, then pass.
    pickKey<TfrVereine>(adler);
    w->acVereinAuswaehlen->trigger();
    pickKey<TfrPaesse>(pass);
    w->acSchuetzeAuswaehlen->trigger();
    // A cancelled discipline picker leaves DISZIPLIN_ID NULL.
    cancelPicker<TfrDisziplinen>();
    w->acDisziplinAuswaehlen->trigger();
    EXPECT_TRUE(w->qr1->value(QStringLiteral("DISZIPLIN_ID")).isNull()) << "a cancelled choice changes nothing";
    pickKey<TfrDisziplinen>(lg);
    w->acDisziplinAuswaehlen->trigger();
    // After the picks, the entry shows the pass's surname and the chosen discipline's name.
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("NAMEN"))->text(), QStringLiteral("Adler"));
    EXPECT_EQ(w->findChild<DbChoiceCombo *>(QStringLiteral("GESCHLECHT"))->currentText(), QStringLiteral("Mänlich"));
    EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("DISZIPLIN"))->text(), QStringLiteral("Luftgewehr"));
    w->acBestaetigen->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse);

    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM ZWEITVEREINE WHERE ZWEITVEREIN_ID = :P1"), {key}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("PASS_ID")).toInt(), pass);
    EXPECT_EQ(row.value(QStringLiteral("VEREIN_ID")).toInt(), adler);
    EXPECT_EQ(row.value(QStringLiteral("DISZIPLIN_ID")).toInt(), lg);
    EXPECT_EQ(row.value(QStringLiteral("DBASEABGLEICH")).toString(), QStringLiteral("N"));
    // The checksum adds the byte sums of the key, the pass key, the club key, the discipline key
    // and "N".
    EXPECT_EQ(row.value(QStringLiteral("CHECKSUM")).toInt(),
              Sum({QString::number(key), QString::number(pass), QString::number(adler), QString::number(lg),
                   QStringLiteral("N")}));
    EXPECT_EQ(w->sbPanel0->text(), QString());

    w->acBearbeiten->trigger();
    // Changing the club of a stored entry marks it changed and shows the new club's name.
    pickKey<TfrVereine>(tell);
    w->acVereinAuswaehlen->trigger();
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->qr1->text(QStringLiteral("VEREIN")), QStringLiteral("SV Tell"));
    EXPECT_EQ(w->sbPanel0->text(), QStringLiteral("Verändert!"));
}

// A new second-club entry needs its pass, club and discipline; the refusal names what is
// missing and keeps the entry open. Entries stored earlier without one stay listed and editable.
TEST_F(Passes, NewSecondClubEntryNeedsAllThreeChoicesOlderOnesStayEditable)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    verein(7003, QStringLiteral("Adlerhorst"));
    const int lg = disziplin(QStringLiteral("1.10"), QStringLiteral("Luftgewehr"));
    const int pass = data.pass(100, tell, QStringLiteral("Adler"), QStringLiteral("Eva"));
    const int old = zweitverein(pass, QVariant(), QVariant()); // from an older installation: only the pass

    auto *w = ShowChildForm<TfrZweitvereine>(10);
    ASSERT_NE(w, nullptr);
    // The search lists all entries, including the old incomplete one.
    w->runSearchAndShowGrid();
    EXPECT_EQ(w->qr1->rowCount(), 1) << "the incomplete entry is listed";

    struct Case {
        const char *what;
        bool pass, club, discipline;
        const char *missing;
    };
    // The notice names the missing choices in a fixed order: shooter, club, discipline. For
    // example, a missing club and discipline give "den Verein und die Disziplin".
    const Case cases[] = {
        {"only the pass", true, false, false, "den Verein und die Disziplin"},
        {"pass and club", true, true, false, "die Disziplin"},
        {"club and discipline", false, true, true, "den Schützen"},
        {"nothing chosen", false, false, false, "den Schützen, den Verein und die Disziplin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Texts of the previous case are cleared, so the check sees only this case's notice.
        app.user.clear();
        Drive::Click(w->acEinfuegen);
        if (c.pass) {
            // The pass picker is scripted to take the row with PASSNR 100, then opened by its
            // action.
            Drive::PickRow<TfrPaesse>(QStringLiteral("PASSNR"), QStringLiteral("100"));
            Drive::Click(w->acSchuetzeAuswaehlen);
        }
        if (c.club) {
            Drive::PickRow<TfrVereine>(QStringLiteral("VEREINSNR"), QStringLiteral("7003"));
            Drive::Click(w->acVereinAuswaehlen);
        }
        if (c.discipline) {
            Drive::PickRow<TfrDisziplinen>(QStringLiteral("WETTKAMPFNR"), QStringLiteral("1.10"));
            Drive::Click(w->acDisziplinAuswaehlen);
        }
        // Bestaetigen checks all three choices before storing, and a missing one leaves the entry
        // in Insert.
        Drive::Click(w->acBestaetigen);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                  QStringList{TfrZweitvereine::kEintragUnvollstaendig.arg(QString::fromUtf8(c.missing))});
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert) << "the entry stays open";
        // After each refused case, only the old entry is in the table.
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM ZWEITVEREINE")).toInt(), 1);
        // The entry is discarded, returning to Browse for the next case.
        Drive::Click(w->acVerwerfen);
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    }

    // The older entry: chosen in the list, given its discipline, stored without a club.
    Drive::ClickCell(w->gr1, 0, QStringLiteral("PASSNR"));
    ASSERT_EQ(w->qr1->value(QStringLiteral("ZWEITVEREIN_ID")).toInt(), old);
    Drive::Click(w->acBearbeiten);
    // Only the discipline is added, so the club stays NULL. The entry is still stored, because the
    // three-choice rule applies to new entries.
    Drive::PickRow<TfrDisziplinen>(QStringLiteral("WETTKAMPFNR"), QStringLiteral("1.10"));
    Drive::Click(w->acDisziplinAuswaehlen);
    app.user.clear();
    Drive::Click(w->acBestaetigen);
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse) << app.user.texts().join(QLatin1Char('|')).toStdString();
    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM ZWEITVEREINE WHERE ZWEITVEREIN_ID = :P1"), {old}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("DISZIPLIN_ID")).toInt(), lg);
    EXPECT_TRUE(row.value(QStringLiteral("VEREIN_ID")).isNull());
}

TEST_F(Passes, BlockedPassIsStoredWhenTheNumberFieldIsLeft)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    data.pass(100, tell, QStringLiteral("Adler"), QStringLiteral("Eva"));
    auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(w, nullptr);
    // A focus-out event is sent straight to the number field, IB_Edit2, without moving focus
    // anywhere.
    auto leaveNumber = [w] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w->IB_Edit2, &out);
    };

    struct Case {
        const char *number;
        const char *reason; // typed before leaving; nullptr: nothing typed
        const char *storedReason;
        const char *shooter;
    };
    // Pass 100 exists, so its shooter is filled in and the default reason "?" is stored. No pass
    // has 555, so the shooter stays empty and the typed reason is stored.
    const Case cases[] = {
        {"100", nullptr, "?", "Adler, Eva"},
        {"555", "gestohlen", "gestohlen", ""},
    };
    for (const Case &c : cases) {
        w->acEinfuegen->trigger();
        // A new row starts with the reason "?".
        EXPECT_EQ(w->qr1->text(QStringLiteral("SPERRGRUND")), QStringLiteral("?"));
        if (c.reason)
            type(w, QStringLiteral("SPERRGRUND"), QString::fromUtf8(c.reason));
        // type() inserts without focus events, so nothing is stored until leaveNumber.
        type(w, QStringLiteral("PASSNR"), QString::fromLatin1(c.number));
        leaveNumber();
        // Stored, and still open for the reason typed next.
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Edit) << c.number;
        // The row stored on leaving the field already has its key.
        const int key = w->qr1->value(QStringLiteral("GESPERRTEPAESSE_ID")).toInt();
        EXPECT_GT(key, 0);
        EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("SCHUETZE"))->text(), QString::fromUtf8(c.shooter)) << c.number;
        const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM GESPERRTEPAESSE WHERE GESPERRTEPAESSE_ID = :P1"),
                                          {key}).value(0);
        EXPECT_EQ(row.value(QStringLiteral("PASSNR")).toString(), QString::fromLatin1(c.number));
        EXPECT_EQ(row.value(QStringLiteral("SPERRGRUND")).toString(), QString::fromUtf8(c.storedReason));
        // Bestaetigen then ends the edit.
        w->acBestaetigen->trigger();
        ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse) << c.number;
    }
    leaveNumber(); // browsing: nothing to store
    // There are two rows, one per case; the last leaveNumber added none.
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE")).toInt(), 2);
    w->acAktualisieren->trigger(); // new rows stand where they were typed until the list is read again
    // After the list is read again, the rows appear as 100, then 555.
    EXPECT_EQ(columnTexts(w->qr1, QStringLiteral("PASSNR")), (QStringList{QStringLiteral("100"), QStringLiteral("555")}));
}

TEST_F(Passes, BlockedPassTakesThePickedNumber)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int pass = data.pass(100, tell, QStringLiteral("Adler"), QStringLiteral("Eva"));
    auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(w, nullptr);

    // A new row without a number stays unstored when the picker is cancelled.
    w->acEinfuegen->trigger();
    cancelPicker<TfrPaesse>();
    w->acSelectPass->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Insert) << "nothing to store without a number";
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE")).toInt(), 0);

    // Picking pass 100 puts its number into the row, stores the row and keeps it open in Edit.
    pickKey<TfrPaesse>(pass);
    w->acSelectPass->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Edit);
    EXPECT_EQ(data.value(QStringLiteral("SELECT PASSNR FROM GESPERRTEPAESSE")).toInt(), 100);
    EXPECT_EQ(w->qr1->text(QStringLiteral("SCHUETZE")), QStringLiteral("Adler, Eva"));
    // The default reason is stored with it.
    EXPECT_EQ(data.value(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE")).toString(), QStringLiteral("?"));

    // A stored row is stored again with the values it has when the picker is cancelled.
    w->acBestaetigen->trigger();
    // The stored row is opened again and its reason is changed without leaving a field.
    w->acBearbeiten->trigger();
    type(w, QStringLiteral("SPERRGRUND"), QStringLiteral("Doppelstart"));
    cancelPicker<TfrPaesse>();
    // Cancelling the picker stores the row with the typed reason and keeps the number 100.
    w->acSelectPass->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Edit);
    EXPECT_EQ(data.value(QStringLiteral("SELECT PASSNR FROM GESPERRTEPAESSE")).toInt(), 100);
    EXPECT_EQ(data.value(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE")).toString(), QStringLiteral("Doppelstart"));
}

TEST_F(Passes, BlockedPassReasonTypedAfterTheNumberIsKept)
{
    // The area is shown and active, so clicks and Tab move real focus.
    showBlockedPassesArea();
    auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(w, nullptr);
    auto *number = w->findChild<DbEdit *>(QStringLiteral("PASSNR"));
    auto *shooter = w->findChild<DbEdit *>(QStringLiteral("SCHUETZE"));
    auto *reason = w->findChild<DbEdit *>(QStringLiteral("SPERRGRUND"));
    ASSERT_TRUE(number && shooter && reason);

    // The keys of a new row: the number, Tab, the reason, Tab.
    w->acEinfuegen->trigger();
    // Events are processed so the detail form is ready before the click.
    QApplication::processEvents();
    QTest::mouseClick(number, Qt::LeftButton);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(number, QStringLiteral("100"));
    // Tab leaves the number, which stores the row and fills in the shooter.
    QTest::keyClick(number, Qt::Key_Tab);
    // The shooter field takes no focus, so Tab skips it and lands on the reason.
    EXPECT_EQ(shooter->focusPolicy(), Qt::NoFocus) << "the name is never typed";
    ASSERT_TRUE(reason->hasFocus()) << "Tab leads from the number to the reason";
    EXPECT_EQ(shooter->text(), QStringLiteral("Adler, Eva"));
    EXPECT_EQ(data.value(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE WHERE PASSNR = 100")).toString(),
              QStringLiteral("?")) << "stored when the number was left";
    // The reason typed after that store must stay in the field and be stored on confirming.
    QTest::keyClick(reason, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(reason, QStringLiteral("Doppelstart"));
    EXPECT_EQ(reason->text(), QStringLiteral("Doppelstart")) << "nothing typed is dropped";
    QTest::keyClick(reason, Qt::Key_Tab);
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    EXPECT_EQ(data.value(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE WHERE PASSNR = 100")).toString(),
              QStringLiteral("Doppelstart"));
    // No error was shown at any step.
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
}

// Closing the blocked passes asks before discarding only when something typed is not stored:
// leaving the number field or cancelling the picker stores the row, and closing then asks nothing.
TEST_F(Passes, BlockedPassesAskOnClosingOnlyWhenSomethingUnstoredWouldBeLost)
{
    showBlockedPassesArea();
    struct Case {
        const char *name;
        std::function<void(TfrGesperrtePaessse *)> steps;
        bool asks;
        QString storedReason; // of the one row stored
    };
    // Each case ends with one row stored. Only the last case leaves something unstored, the reason
    // typed after the number, so only it asks; Yes discards the reason and leaves "?".
    const Case cases[] = {
        {"Nummer verlassen",
         [&](TfrGesperrtePaessse *w) {
             // Tab out of the number stores the row, so nothing unstored remains.
             Drive::Click(w->acEinfuegen);
             typeInto(w->IB_Edit2, QStringLiteral("100"));
             QTest::keyClick(w->IB_Edit2, Qt::Key_Tab);
         },
         false, QStringLiteral("?")},
        {"Auswahl abgebrochen",
         [&](TfrGesperrtePaessse *w) {
             Drive::Click(w->acEinfuegen);
             typeInto(w->IB_Edit2, QStringLiteral("100"));
             Drive::Click(w->acBestaetigen);
             // The row is confirmed and opened again, then the picker is cancelled. That stores
             // the row again, so closing asks nothing.
             Drive::Click(w->acBearbeiten);
             cancelPicker<TfrPaesse>();
             Drive::Click(w->acSelectPass);
         },
         false, QStringLiteral("?")},
        {"Bearbeiten ohne Änderung",
         [&](TfrGesperrtePaessse *w) {
             Drive::Click(w->acEinfuegen);
             typeInto(w->IB_Edit2, QStringLiteral("100"));
             Drive::Click(w->acBestaetigen);
             // Opening for edit without changing anything leaves nothing to lose.
             Drive::Click(w->acBearbeiten);
         },
         false, QStringLiteral("?")},
        {"Grund nach der Nummer getippt",
         [&](TfrGesperrtePaessse *w) {
             Drive::Click(w->acEinfuegen);
             typeInto(w->IB_Edit2, QStringLiteral("100"));
             QTest::keyClick(w->IB_Edit2, Qt::Key_Tab);
             typeInto(w->findChild<DbEdit *>(QStringLiteral("SPERRGRUND")), QStringLiteral("Doppelstart"));
         },
         true, QStringLiteral("?")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh window on an empty table.
        auto *w = openEmptyBlockedPasses();
        ASSERT_NE(w, nullptr);
        // open turns null when the window is destroyed, which shows whether closing went through.
        QPointer<TfrGesperrtePaessse> open(w);
        c.steps(w);
        // Texts from the steps are dropped, so only those of closing are checked.
        app.user.clear();
        if (c.asks) {
            // No keeps the window and what was typed.
            app.user.questionAnswers = {false};
            Drive::Click(w->acBeenden);
            ASSERT_TRUE(open);
            EXPECT_TRUE(w->qr1->isEditing());
            EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
            app.user.clear();
            // The next close is answered yes.
            app.user.questionAnswers = {true};
        }
        Drive::Click(w->acBeenden);
        EXPECT_EQ(app.user.texts(QStringLiteral("question")),
                  c.asks ? QStringList{TfrBaseChild::kDiscardQuestion} : QStringList());
        EXPECT_FALSE(open) << "the window closed";
        // Exactly one row is stored, with the reason the case expects.
        const auto rows = data.rows(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE"));
        EXPECT_EQ(rows.size(), 1);
        if (!rows.isEmpty()) {
            EXPECT_EQ(rows[0].value(QStringLiteral("SPERRGRUND")).toString(), c.storedReason);
        }
        closeLeftOpen(open);
    }
}

// "+" and then closing the window from its frame: a new row without a pass number is never
// stored; one nothing was typed into goes silently, a typed reason is discarded only after asking;
// a typed number is stored as on leaving its field.
TEST_F(Passes, BlockedPassNewRowClosedStoresOnlyARowWithANumber)
{
    showBlockedPassesArea();
    struct Case {
        const char *name;
        const char *reason; // typed first; nullptr: none
        const char *number; // typed last, the cursor stays in its field; nullptr: none
        bool asks;
        const char *stored; // "number:reason" of the one row stored; nullptr: none
    };
    // An untouched row closes silently and nothing is stored. A reason alone asks, and Yes
    // discards the row. A number typed with the cursor still in its field is stored on closing, as
    // leaving the field would, with "?" or the typed reason.
    const Case cases[] = {
        {"unberührt", nullptr, nullptr, false, nullptr},
        {"nur Grund", "gestohlen", nullptr, true, nullptr},
        {"Nummer", nullptr, "100", false, "100:?"},
        {"Grund und Nummer", "gestohlen", "555", false, "555:gestohlen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = openEmptyBlockedPasses();
        ASSERT_NE(w, nullptr);
        QPointer<TfrGesperrtePaessse> open(w);
        // The window sits in a QMdiSubWindow, and the test clicks that frame's close button.
        auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        Drive::Click(w->acEinfuegen);
        if (c.reason)
            typeInto(w->findChild<DbEdit *>(QStringLiteral("SPERRGRUND")), c.reason);
        if (c.number)
            typeInto(w->IB_Edit2, c.number);
        app.user.clear();
        if (c.asks) {
            // No keeps the window and what was typed, and stores nothing.
            app.user.questionAnswers = {false};
            // No keeps the window open in Insert with the typed reason, and nothing is stored.
            ClickCloseButton(frame);
            Drive::Settle();
            ASSERT_TRUE(open);
            EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert);
            EXPECT_EQ(w->qr1->text(QStringLiteral("SPERRGRUND")), QString::fromUtf8(c.reason));
            EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE")).toInt(), 0);
            EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
            app.user.clear();
            app.user.questionAnswers = {true};
        }
        ClickCloseButton(frame);
        Drive::Settle();
        EXPECT_EQ(app.user.texts(QStringLiteral("question")), c.asks ? QStringList{TfrBaseChild::kDiscardQuestion} : QStringList());
        // Closing shows no information notice, not even for a row without a number.
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
        EXPECT_FALSE(open) << "the window closed";
        QStringList stored;
        for (const QVariantMap &row : data.rows(QStringLiteral("SELECT PASSNR, SPERRGRUND FROM GESPERRTEPAESSE")))
            stored << row.value(QStringLiteral("PASSNR")).toString() + QLatin1Char(':') + row.value(QStringLiteral("SPERRGRUND")).toString();
        EXPECT_EQ(stored, c.stored ? QStringList{QString::fromUtf8(c.stored)} : QStringList());
        closeLeftOpen(open);
    }
}

// "Bestätigen" on a new row without a pass number says what is missing and keeps the row.
TEST_F(Passes, BlockedPassWithoutNumberIsNotConfirmed)
{
    auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(w, nullptr);
    w->acEinfuegen->trigger();
    // Only the reason is filled in.
    type(w, QStringLiteral("SPERRGRUND"), QStringLiteral("gestohlen"));
    w->acBestaetigen->trigger();
    // The notice kPassNrMissing is shown, the row stays in Insert and nothing is stored.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrGesperrtePaessse::kPassNrMissing});
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE")).toInt(), 0);
    // With a number added, the same row is confirmed and stored with its reason.
    type(w, QStringLiteral("PASSNR"), QStringLiteral("555"));
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    EXPECT_EQ(data.value(QStringLiteral("SELECT SPERRGRUND FROM GESPERRTEPAESSE WHERE PASSNR = 555")).toString(),
              QStringLiteral("gestohlen"));
}

// However a blocked-pass row is left, no row is stored without a pass number: "Bestätigen" says
// what is missing and keeps the row; Down to the next row and closing the window (its frame,
// Ctrl+W, or F9, which logs in anew) ask the discard question, and "Ja" brings the stored number
// back. A number changed to another is stored, as on leaving its field.
TEST_F(Passes, BlockedPassNumberIsNeverStoredEmptyHoweverTheRowIsLeft)
{
    data.pass(100, verein(7001, QStringLiteral("SV Tell")), QStringLiteral("Adler"), QStringLiteral("Eva"));
    TfrMain1 main; // F9 is the main window's key
    main.resize(1000, 700);
    main.show();
    // The main window is shown and activated so that key presses and the frame's close button
    // reach its windows.
    Activate(&main);
    // Three kinds of row are each left in five ways, fifteen cases in all.
    enum class RowKind { New, Cleared, Changed };
    enum class Leave { Bestaetigen, Down, Close, CtrlW, F9 };
    const std::pair<RowKind, const char *> rowKinds[] = {
        {RowKind::New, "neue Zeile"}, {RowKind::Cleared, "Nummer geleert"}, {RowKind::Changed, "Nummer geändert"}};
    const std::pair<Leave, const char *> leaves[] = {{Leave::Bestaetigen, "Bestätigen"}, {Leave::Down, "Down"},
                                                    {Leave::Close, "Schließen"}, {Leave::CtrlW, "Ctrl+W"}, {Leave::F9, "F9"}};
    for (const auto &[kind, kindName] : rowKinds) {
        for (const auto &[leave, leaveName] : leaves) {
            SCOPED_TRACE(std::string(kindName) + ", " + leaveName);
            // Every case starts from an empty table. The cleared and changed kinds start from a
            // stored row with number 100 and reason 'alt'.
            data.exec(QStringLiteral("DELETE FROM GESPERRTEPAESSE"));
            if (kind != RowKind::New)
                data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) "
                                         "VALUES (GEN_ID(GEN_GESPERRTEPAESSE_ID, 1), 100, 'alt')"));
            auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
            ASSERT_NE(w, nullptr);
            // The main window is activated again after the blocked-pass window opens.
            Activate(&main);
            QPointer<TfrGesperrtePaessse> open(w);
            auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
            ASSERT_NE(frame, nullptr);
            switch (kind) {
            case RowKind::New:
                Drive::Click(w->acEinfuegen);
                // A new row gets a reason and an empty number, and the cursor ends in the number
                // field.
                typeInto(w->findChild<DbEdit *>(QStringLiteral("SPERRGRUND")), QStringLiteral("gestohlen"));
                typeInto(w->IB_Edit2, QString());
                break;
            case RowKind::Cleared:
                Drive::Click(w->acBearbeiten);
                // The stored number is selected and deleted, leaving the field empty.
                typeInto(w->IB_Edit2, QString());
                QTest::keyClick(w->IB_Edit2, Qt::Key_Delete);
                break;
            case RowKind::Changed:
                Drive::Click(w->acBearbeiten);
                // The number 100 is typed over with 555.
                typeInto(w->IB_Edit2, QStringLiteral("555"));
                break;
            }
            // In every kind the cursor is in the number field, so each way of leaving starts from
            // there.
            ASSERT_TRUE(w->IB_Edit2->hasFocus());
            app.user.clear();
            // Any discard question is answered yes.
            app.user.questionAnswers = {true};
            const bool closes = leave == Leave::Close || leave == Leave::CtrlW || leave == Leave::F9;
            switch (leave) {
            case Leave::Bestaetigen: Drive::Click(w->acBestaetigen); break;
            case Leave::Down: QTest::keyClick(w->IB_Edit2, Qt::Key_Down); break;
            case Leave::Close: ClickCloseButton(frame); break;
            case Leave::CtrlW: QTest::keyClick(w->IB_Edit2, Qt::Key_W, Qt::ControlModifier); break;
            case Leave::F9:
                // F9 logs in anew, so the login is answered in advance.
                AnswerLogin(QStringLiteral("zuna"));
                QTest::keyClick(w->IB_Edit2, Qt::Key_F9);
                break;
            }
            Drive::Settle();

            // No combination stores a row without a number.
            EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE WHERE PASSNR IS NULL")).toInt(), 0);
            QStringList stored;
            for (const QVariantMap &row : data.rows(QStringLiteral("SELECT PASSNR FROM GESPERRTEPAESSE")))
                stored << row.value(QStringLiteral("PASSNR")).toString();
            // A new row without a number is not stored. A changed number is stored as 555 whatever
            // way it is left. A cleared number keeps the stored 100: Bestaetigen refuses it, and
            // the other ways discard after Yes.
            const bool numberTyped = kind == RowKind::Changed;
            EXPECT_EQ(stored, kind == RowKind::New ? QStringList()
                                  : numberTyped   ? QStringList{QStringLiteral("555")}
                                                  : QStringList{QStringLiteral("100")});
            // The missing-number notice appears only for Bestaetigen on a row whose number was
            // cleared or never typed.
            EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                      !numberTyped && leave == Leave::Bestaetigen ? QStringList{TfrGesperrtePaessse::kPassNrMissing} : QStringList());
            // Down and the three ways of closing ask the discard question unless a new number was
            // typed. For example, a cleared row left by Down asks, Yes discards, and the field
            // shows 100 again.
            EXPECT_EQ(app.user.texts(QStringLiteral("question")),
                      !numberTyped && (closes || leave == Leave::Down) ? QStringList{TfrBaseChild::kDiscardQuestion} : QStringList());
            EXPECT_EQ(bool(open), !closes) << "only closing closes";
            if (open) {
                // Only a refused Bestaetigen keeps the row being typed. Its number field is then
                // empty, as it also is after a new row is discarded.
                const bool refused = !numberTyped && leave == Leave::Bestaetigen;
                EXPECT_EQ(w->qr1->isEditing(), refused) << "only the refused row is still being typed";
                // "Ja" to the question brings the stored number back.
                EXPECT_EQ(w->IB_Edit2->text(), refused || kind == RowKind::New ? QString()
                                                   : numberTyped              ? QStringLiteral("555")
                                                                              : QStringLiteral("100"));
            }
            closeLeftOpen(open);
        }
    }
    // The MDI area is handed back to the fixture's area before main goes out of scope.
    SetMdiArea(&area);
}

// In the list, a blocked number cleared in its cell and left for another row asks the discard
// question by every way of leaving: "Nein" keeps the row being typed and the cursor on it, "Ja"
// brings the stored number back and the cursor goes where the user went.
TEST_F(Passes, BlockedPassClearedInTheListAsksOnEveryWayOfLeaving)
{
    showBlockedPassesArea();
    // Row 1 is left for row 0 in four ways: Up, Ctrl+Home, the Erster action and a click on the
    // first row's number. Keys go to the focused widget, or to the grid when nothing has focus.
    const std::pair<const char *, std::function<void(TfrGesperrtePaessse *)>> ways[] = {
        {"Up", [](TfrGesperrtePaessse *w) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->gr1, Qt::Key_Up); }},
        {"Ctrl+Home",
         [](TfrGesperrtePaessse *w) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->gr1, Qt::Key_Home, Qt::ControlModifier); }},
        {"Erster", [](TfrGesperrtePaessse *w) { Drive::Click(w->acErster); }},
        {"a click on 100", [](TfrGesperrtePaessse *w) { Drive::ClickCell(w->gr1, 0, QStringLiteral("PASSNR")); }},
    };
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        data.exec(QStringLiteral("DELETE FROM GESPERRTEPAESSE"));
        // Two stored rows, with 100 in row 0 and 200 in row 1.
        data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 100, 'alt')"));
        data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (2, 200, 'neu')"));
        auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
        ASSERT_NE(w, nullptr);
        Activate(&area);
        QPointer<TfrGesperrtePaessse> open(w);
        w->gr1->setFocus();
        // The current cell is row 1's PASSNR column.
        w->gr1->setCurrentIndex(w->qr1->index(1, w->gr1->columnOf(QStringLiteral("PASSNR"))));
        // F2 opens the cell's editor, whose text is then cleared.
        QTest::keyClick(w->gr1, Qt::Key_F2);
        ASSERT_NE(Drive::FocusedEdit(), nullptr);
        Drive::FocusedEdit()->clear();
        // Each way is tried twice on the same cleared cell, first with No and then with Yes.
        for (const bool discard : {false, true}) {
            app.user.clear();
            app.user.questionAnswers = {discard};
            leave(w);
            Drive::Settle();
            EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
            // After No, the row is still being typed and the cursor stays on row 1. After Yes, the
            // edit is discarded and the cursor moves to row 0.
            EXPECT_EQ(w->qr1->isEditing(), !discard);
            EXPECT_EQ(w->qr1->currentRow(), discard ? 0 : 1);
            // The grid's current index and every selected cell follow the query's current row.
            EXPECT_EQ(w->gr1->currentIndex().row(), w->qr1->currentRow());
            for (const QModelIndex &highlighted : w->gr1->selectionModel()->selectedIndexes())
                EXPECT_EQ(highlighted.row(), w->qr1->currentRow());
        }
        // Discarding restored 200 in row 1.
        EXPECT_EQ(w->qr1->valueAt(1, w->qr1->columnIndex(QStringLiteral("PASSNR"))).toInt(), 200) << "the number came back";
        // Both rows stay in the table.
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE WHERE PASSNR IN (100, 200)")).toInt(), 2);
        closeLeftOpen(open);
    }
}

// Rows without a number that an older database holds are listed and can be deleted.
TEST_F(Passes, BlockedPassWithoutNumberFromAnOlderDatabaseIsListedAndCanBeDeleted)
{
    showBlockedPassesArea();
    // A row with PASSNR NULL is written directly, as an older database may hold.
    data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) "
                             "VALUES (GEN_ID(GEN_GESPERRTEPAESSE_ID, 1), NULL, '?')"));
    auto *w = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(w, nullptr);
    Activate(&area);
    ASSERT_EQ(w->qr1->rowCount(), 1);
    EXPECT_EQ(w->qr1->text(QStringLiteral("SPERRGRUND")), QStringLiteral("?"));
    // Yes confirms the deletion.
    app.user.questionAnswers = {true};
    Drive::Click(w->acLoeschen);
    // The row is gone from the table and from the list.
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GESPERRTEPAESSE")).toInt(), 0);
    EXPECT_EQ(w->qr1->rowCount(), 0);
}

TEST_F(Passes, PassListPrintsPassesWithTheirSecondClubs)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int adler = verein(7003, QStringLiteral("Adlerhorst"));
    const int lg = disziplin(QStringLiteral("1.10"), QStringLiteral("Luftgewehr"));
    // Zander belongs to SV Tell and Bauer to Adlerhorst, so ordering by club name prints Bauer
    // first.
    const int p1 = data.pass(100, tell, QStringLiteral("Zander"), QStringLiteral("Eva"));
    const int p2 = data.pass(200, adler, QStringLiteral("Bauer"), QStringLiteral("Max"));
    zweitverein(p1, adler, lg);
    auto *w = ShowChildForm<TfrPaesse>(10);
    ASSERT_NE(w, nullptr);
    // The list's ordering is noted before printing and checked unchanged afterwards.
    const int ordering = w->qr1->ordering();
    const QString text = printedText(w, QStringLiteral("rfPaesse.fr3"));
    EXPECT_TRUE(text.contains(QStringLiteral("Liste aller Pässe"))) << text.toStdString();
    const int zander = text.indexOf(QStringLiteral("Zander"));
    const int bauer = text.indexOf(QStringLiteral("Bauer"));
    EXPECT_TRUE(zander >= 0 && bauer >= 0 && bauer < zander) << "by club name: Adlerhorst first\n" << text.toStdString();
    // Zander's second club, Luftgewehr, is printed after his name.
    EXPECT_TRUE(text.indexOf(QStringLiteral("Luftgewehr"), zander) > zander) << text.toStdString();
    EXPECT_EQ(w->qr1->ordering(), ordering);
    // After printing, the current row is p2, first by surname, and its second-club list is empty.
    ASSERT_EQ(w->qr1->value(QStringLiteral("PASS_ID")).toInt(), p2) << "first row by surname";
    EXPECT_EQ(w->qrZweitvereine->rowCount(), 0);
    // Moving to p1 lists its second club again.
    ASSERT_TRUE(w->qr1->locateKey(p1));
    EXPECT_EQ(columnTexts(w->qrZweitvereine, QStringLiteral("DISZIPLIN")), QStringList{QStringLiteral("Luftgewehr")});
}

TEST_F(Passes, SecondClubAndBlockedListsPrint)
{
    const int tell = verein(7001, QStringLiteral("SV Tell"));
    const int lg = disziplin(QStringLiteral("1.10"), QStringLiteral("Luftgewehr"));
    const int pass = data.pass(100, tell, QStringLiteral("Zander"), QStringLiteral("Eva"));
    // One second-club entry and one blocked pass are made for pass 100.
    zweitverein(pass, tell, lg);
    data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (PASSNR, SPERRGRUND) VALUES (100, 'Doppelstart')"));

    auto *second = ShowChildForm<TfrZweitvereine>(10);
    ASSERT_NE(second, nullptr);
    QString text = printedText(second, QStringLiteral("rfZweitvereine.fr3"));
    // The shooter's names, the club and the discipline of the entry must appear in the print.
    for (const char *expected : {"Zander", "Eva", "SV Tell", "Luftgewehr"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The window is no longer printing once Print has returned.
    EXPECT_FALSE(second->printing());
    second->close();
    // Removing export makes the next printedText find only the blocked list's PDF.
    QDir(app.home.file(QStringLiteral("export"))).removeRecursively();

    auto *blocked = ShowChildForm<TfrGesperrtePaessse>(10);
    ASSERT_NE(blocked, nullptr);
    text = printedText(blocked, QStringLiteral("rfGespaertePaesse.fr3"));
    // The blocked list prints the shooter of pass 100 as "Zander, Eva" together with the reason.
    for (const char *expected : {"Liste der gesperten Pässe", "Zander, Eva", "Doppelstart"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}
