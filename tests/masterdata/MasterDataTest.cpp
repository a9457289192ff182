/*
 * Drives the district, discipline and club windows through their actions, typed input and pickers,
 * then checks the database rows and the texts the fixture records from the user's dialogs. Each
 * test gets a fresh MasterData fixture: it connects the application, takes the window area with 10
 * and releases it afterwards, and it holds a LeagueData helper on dmH->coTNLX for direct SQL.
 * Windows are opened with ShowChildForm and the number 10. Pickers run modally, so their steps are
 * registered with AppFixture::whenModal before the call that opens them. Answers to questions and
 * choices are set on app.user in advance.
 */
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "Disziplinen.h"
#include "Errors.h"
#include "FRPrint.h"
#include "ListBase.h"
#include "Gaue.h"
#include "LeagueData.h"
#include "Query.h"
#include "Wexllib.h"
#include "Vereine.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QApplication>
#include <QKeySequence>
#include <QTest>

namespace {
// Members are built in declaration order, so app exists before data. data takes dmH->coTNLX when
// the fixture is constructed, before SetUp calls app.connect(). The orphan test connects again and
// then reads through a LeagueData made after that call.
class MasterData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // app.connect() runs before area.use(10). The tests pass the same 10 to ShowChildForm and
        // to the picker functions.
        app.connect();
        area.use(10);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a failed ASSERT ends the test body, so the area taken in
        // SetUp is released in every test.
        area.release();
    }

    // Types into a detail edit of the window as the user would.
    static void type(TfrListBase *w, const QString &column, const QString &text)
    {
        // Each detail edit carries its column's name as its object name, and only children of
        // gbDetail are searched.
        auto *edit = w->gbDetail->findChild<DbEdit *>(column);
        // A failed ASSERT here returns from this helper only; the calling test goes on and reports
        // the failure.
        ASSERT_NE(edit, nullptr) << column.toStdString();
        // Selecting all first makes the typed text replace the edit's content instead of being
        // inserted into it.
        edit->selectAll();
        // keyClicks sends each character as a key event, so the edit's own filtering applies. The
        // numbers test relies on letters being refused and on the length being cut to the column's
        // size.
        QTest::keyClicks(edit, text);
    }

    AppFixture app;
    WindowArea area;
    LeagueData data{dmH->coTNLX};
};
} // namespace

TEST_F(MasterData, DistrictInsertedShowsNoChangeUntilEdited)
{
    auto *w = ShowChildForm<TfrGaue>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gaue"));
    // Einfuegen starts a new row: the grid is hidden and the detail edits take the input.
    w->acEinfuegen->trigger();
    EXPECT_FALSE(w->gridVisible()) << "a new row is typed in the detail view";
    // The key is drawn when the insert begins, before anything is typed, so it can be read here
    // and used to find the stored row.
    const int key = w->qr1->value(QStringLiteral("GAU_ID")).toInt();
    EXPECT_GT(key, 0);
    type(w, QStringLiteral("BEZIRKNR"), QStringLiteral("3"));
    type(w, QStringLiteral("GAUNR"), QStringLiteral("12"));
    type(w, QStringLiteral("GAU"), QStringLiteral("Schwaben Sued"));
    // Bestaetigen stores the row and returns the query to Browse.
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    // value(0) yields an empty map when the query finds nothing, so a missing row fails the checks
    // below instead of crashing.
    const QVariantMap row = data.rows(QStringLiteral("SELECT * FROM GAUE WHERE GAU_ID = :P1"), {key}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("GAU")).toString(), QStringLiteral("Schwaben Sued"));
    // A row created in this window is stored with DBASEABGLEICH "N", and that text also enters the
    // checksum.
    EXPECT_EQ(row.value(QStringLiteral("DBASEABGLEICH")).toString(), QStringLiteral("N"));
    // The checksum adds ByteSum over the texts of the key, BEZIRKNR, GAUNR, GAU and DBASEABGLEICH.
    // With key 5 the parts would be "5", "3", "12", "Schwaben Sued" and "N".
    EXPECT_EQ(row.value(QStringLiteral("CHECKSUM")).toInt(),
              ByteSum(QString::number(key)) + ByteSum(QStringLiteral("3")) + ByteSum(QStringLiteral("12"))
                  + ByteSum(QStringLiteral("Schwaben Sued")) + ByteSum(QStringLiteral("N")));
    // A freshly inserted row shows an empty status panel.
    EXPECT_EQ(w->sbPanel0->text(), QString());

    w->acBearbeiten->trigger();
    type(w, QStringLiteral("GAU"), QStringLiteral("Schwaben Nord"));
    w->acBestaetigen->trigger();
    // Once a stored row has been edited and confirmed, the panel shows "Verändert!".
    EXPECT_EQ(w->sbPanel0->text(), QStringLiteral("Verändert!"));
    // The stored CHECKSUM keeps the value computed at the insert; the edit does not recompute it.
    EXPECT_EQ(data.value(QStringLiteral("SELECT CHECKSUM FROM GAUE WHERE GAU_ID = :P1"), {key}).toInt(),
              row.value(QStringLiteral("CHECKSUM")).toInt()) << "editing keeps the stored checksum";
}

TEST_F(MasterData, DistrictNumbersAreNumbersAndUnique)
{
    auto *w = ShowChildForm<TfrGaue>(10);
    ASSERT_NE(w, nullptr);
    w->acEinfuegen->trigger();
    // The edit refuses letters typed into BEZIRKNR, so its text stays empty.
    type(w, QStringLiteral("BEZIRKNR"), QStringLiteral("abc"));
    EXPECT_EQ(w->gbDetail->findChild<DbEdit *>(QStringLiteral("BEZIRKNR"))->text(), QString()) << "letters are not taken";
    type(w, QStringLiteral("BEZIRKNR"), QStringLiteral("3"));
    type(w, QStringLiteral("GAUNR"), QStringLiteral("41"));
    type(w, QStringLiteral("GAU"), QStringLiteral("Erster"));
    // Sixty characters are typed over "Erster", and the edit keeps no more than the GAU column's
    // length.
    type(w, QStringLiteral("GAU"), QString(60, QLatin1Char('x')));
    // Both sides come from the query: the text held for GAU and the length the query reports for
    // that column.
    EXPECT_EQ(w->qr1->text(QStringLiteral("GAU")).size(), w->qr1->column(w->qr1->columnIndex(QStringLiteral("GAU"))).length)
        << "the edit takes no more than the column holds";
    w->acBestaetigen->trigger();
    ASSERT_EQ(w->qr1->state(), EditableQuery::State::Browse);

    // A second row tries the same GAUNR 41.
    w->acEinfuegen->trigger();
    type(w, QStringLiteral("BEZIRKNR"), QStringLiteral("3"));
    type(w, QStringLiteral("GAUNR"), QStringLiteral("41"));
    type(w, QStringLiteral("GAU"), QStringLiteral("Zweiter"));
    w->acBestaetigen->trigger();
    // The duplicate is refused without leaving Insert, so the typed values can still be corrected.
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert) << "the input stays for correction";
    ASSERT_FALSE(app.user.texts(QStringLiteral("error")).isEmpty());
    // The notice names the row that holds 41 by its GAU. That name is the cut run of x from the
    // first row, so the expected text rebuilds it from the column length.
    EXPECT_EQ(app.user.texts(QStringLiteral("error")).last(),
              QStringLiteral("„GAUNR“ 41 ist schon vergeben an „%1“.").arg(QString(w->qr1->column(w->qr1->columnIndex(QStringLiteral("GAU"))).length, QLatin1Char('x'))));
    // Changing only GAUNR to 42 lets the same insert through.
    type(w, QStringLiteral("GAUNR"), QStringLiteral("42"));
    w->acBestaetigen->trigger();
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM GAUE WHERE GAUNR IN (41, 42)")).toInt(), 2);
}

TEST_F(MasterData, SearchWithPatternsAndClearing)
{
    // Three districts are written directly. Because :P1 is used twice, each gets a GAU_ID equal to
    // its GAUNR.
    for (const auto &[nr, name] : {std::pair{1, "Allgäu"}, std::pair{2, "Augsburg"}, std::pair{3, "Donau-Ries"}})
        data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (:P1, :P1, :P2)"), {nr, QString::fromUtf8(name)});
    auto *w = ShowChildForm<TfrGaue>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->qr1->rowCount(), 3);
    // Suchen switches to the empty search form, and the grid stays hidden while criteria are
    // typed.
    w->acSuchen->trigger();
    EXPECT_FALSE(w->gridVisible());
    // This pattern finds Allgäu and Augsburg but not Donau-Ries, which gives the two rows checked
    // below.
    type(w, QStringLiteral("GAU"), QStringLiteral("A%g"));
    // Return in a search field runs the search and brings the grid back.
    QTest::keyClick(w->gbDetail->findChild<DbEdit *>(QStringLiteral("GAU")), Qt::Key_Return);
    EXPECT_TRUE(w->gridVisible());
    EXPECT_EQ(w->qr1->rowCount(), 2);
    // The window's own row count agrees with the query's.
    EXPECT_EQ(w->countRows(), 2);
    // SucheLeeren outside search mode reads all three rows again.
    w->acSucheLeeren->trigger();
    EXPECT_EQ(w->qr1->rowCount(), 3) << "clearing outside search mode shows all rows again";
    // The sort choice from the fixed list.
    app.user.choiceAnswers = {5};
    // The fixture answers the sort choice with entry 5. Donau-Ries then comes first; it has both
    // the highest number and the last name of the three, so the check holds for a descending order
    // by either.
    w->acSortierung->trigger();
    EXPECT_EQ(w->qr1->valueAt(0, w->qr1->columnIndex(QStringLiteral("GAU"))).toString(), QStringLiteral("Donau-Ries"));
}

TEST_F(MasterData, PickersReturnTheChosenKeyOrZero)
{
    // There is one district and one discipline, so an unfiltered search lists exactly one row in
    // each picker.
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (5, 12, 'Süd')"));
    data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (7, '1.10', 'Luftgewehr')"));
    // The callback runs inside the modal picker that the next SelectGau opens, so it is registered
    // before that call.
    AppFixture::whenModal<TfrGaue>([](TfrGaue *w) {
        // Return on the empty search form lists every district. The only one, key 5, is current,
        // and Uebernehmen takes it.
        QTest::keyClick(w->gbDetail->findChild<DbEdit *>(QStringLiteral("GAU")), Qt::Key_Return);
        w->acUebernehmen->trigger();
    });
    EXPECT_EQ(SelectGau(10), 5);
    // Beenden leaves the picker without a choice, which SelectGau reports as 0.
    AppFixture::whenModal<TfrGaue>([](TfrGaue *w) { w->acBeenden->trigger(); });
    EXPECT_EQ(SelectGau(10), 0);

    // text is passed by reference, and a cancelled picker must leave it as it was.
    QString text = QStringLiteral("unverändert");
    // Closing the window directly counts as a cancel too.
    AppFixture::whenModal<TfrDisziplinen>([](TfrDisziplinen *w) { w->close(); });
    EXPECT_EQ(SelectDisziplinMitText(10, text), 0);
    EXPECT_EQ(text, QStringLiteral("unverändert"));
    AppFixture::whenModal<TfrDisziplinen>([](TfrDisziplinen *w) {
        // Activating a grid row takes it as a double-click would. The picker then returns key 7
        // and writes WETTKAMPFNR and DISZIPLIN, joined by a space, into text.
        w->runSearchAndShowGrid();
        emit w->gr1->rowActivated(0);
    });
    EXPECT_EQ(SelectDisziplinMitText(10, text), 7);
    EXPECT_EQ(text, QStringLiteral("1.10 Luftgewehr"));

    // A higher number means fewer rights, so a user at 10 is refused a picker that needs 0.
    // SelectGau throws SilentAbort instead of opening it.
    CurrentUser.PrgKey = 10;
    EXPECT_THROW(SelectGau(0), SilentAbort);
}

// A picker at the keyboard: the criteria typed into its search form, Enter lists the rows found,
// the arrow keys go to one and Ctrl+Return takes it; Escape discards the criteria and, with
// nothing left to discard, leaves the picker as Ctrl+F4 does.
TEST_F(MasterData, APickerIsWorkedByKeysAlone)
{
    // Two of the three names hold "Nord", so the search finds Nordost and Nordwest.
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (5, 12, 'Süd')"));
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (6, 13, 'Nordost')"));
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (7, 14, 'Nordwest')"));
    // A picker the key should have closed is closed here, so that the test goes on.
    const auto expectClosed = [](QWidget *picker, const char *key) {
        // On failure the picker is recorded as a non-fatal failure and closed here. The modal call
        // then returns, and the remaining checks still run.
        if (picker->isVisible()) {
            ADD_FAILURE() << key << " left the picker open";
            picker->close();
        }
    };
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whatever has the focus, as a keyboard would send them. Events are processed
        // afterwards, so focus moves and actions caused by the key finish before the next press.
        QWidget *focus = QApplication::focusWidget();
        // A failed ASSERT returns from this lambda only.
        ASSERT_NE(focus, nullptr) << "nothing takes key " << key;
        QTest::keyClick(focus, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };

    AppFixture::whenModal<TfrGaue>([&](TfrGaue *w) {
        // The picker is activated and events are processed, so one of its widgets holds the focus
        // before the first key.
        Activate(w);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // At most five Tabs are pressed to reach the GAU field; the ASSERT after the loop reports
        // when it is not reached.
        for (int tabs = 0; tabs < 5 && QApplication::focusWidget()->objectName() != QLatin1String("GAU"); ++tabs)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("GAU")) << "Tab reaches the name's field";
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nord"));
        press(Qt::Key_Return);
        // Return runs the search, and focus moves to the grid, which is checked next.
        ASSERT_EQ(w->qr1->rowCount(), 2) << "the districts whose names hold the text";
        ASSERT_EQ(QApplication::focusWidget(), w->gr1);
        // Down moves to the second found row and Ctrl+Return takes it. SelectGau below expects key
        // 7, Nordwest.
        press(Qt::Key_Down);
        press(Qt::Key_Return, Qt::ControlModifier);
        expectClosed(w, "Ctrl+Return");
    });
    EXPECT_EQ(SelectGau(10), 7);

    AppFixture::whenModal<TfrGaue>([&](TfrGaue *w) {
        Activate(w);
        QCoreApplication::processEvents();
        // The picker opens on its search form. The first Escape discards that form and returns to
        // Browse; the second leaves the picker without a choice.
        press(Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << "the first Escape discards the search form";
        EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
        press(Qt::Key_Escape);
        expectClosed(w, "Escape");
    });
    EXPECT_EQ(SelectGau(10), 0);

    AppFixture::whenModal<TfrGaue>([&](TfrGaue *w) {
        Activate(w);
        QCoreApplication::processEvents();
        // The tooltip of Beenden names the shortcut in the platform's native key text.
        EXPECT_TRUE(w->acBeenden->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_F4).toString(QKeySequence::NativeText)))
            << w->acBeenden->toolTip().toStdString();
        press(Qt::Key_F4, Qt::ControlModifier);
        expectClosed(w, "Ctrl+F4");
    });
    EXPECT_EQ(SelectGau(10), 0);
}

TEST_F(MasterData, DisciplineTargetTypeAndTenths)
{
    auto *w = ShowChildForm<TfrDisziplinen>(10);
    ASSERT_NE(w, nullptr);
    w->acEinfuegen->trigger();
    // A new discipline starts with ZENTELWERTUNG "N".
    EXPECT_EQ(w->qr1->text(QStringLiteral("ZENTELWERTUNG")), QStringLiteral("N"));
    type(w, QStringLiteral("WETTKAMPFNR"), QStringLiteral("2.10"));
    type(w, QStringLiteral("DISZIPLIN"), QStringLiteral("Luftpistole"));
    auto *choice = w->gbDetail->findChild<DbChoiceCombo *>(QStringLiteral("SCHEIBENTYP"));
    ASSERT_NE(choice, nullptr);
    // The target-type choice offers five entries, and the third, index 2, is picked.
    EXPECT_EQ(choice->count(), 5);
    choice->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices. The test
    // emits it so the window handles the choice.
    emit choice->activated(2);
    // The click toggles the check box, turning the default "N" into "J".
    w->gbDetail->findChild<DbCheckBox *>(QStringLiteral("ZENTELWERTUNG"))->click();
    w->acBestaetigen->trigger();
    // Only one discipline exists, so the first row is the one just stored.
    const QVariantMap row = data.rows(QStringLiteral("SELECT SCHEIBENTYP, ZENTELWERTUNG, CHECKSUM FROM DISZIPLINEN")).value(0);
    // The combo's index is stored as the number itself.
    EXPECT_EQ(row.value(QStringLiteral("SCHEIBENTYP")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("ZENTELWERTUNG")).toString(), QStringLiteral("J"));
    EXPECT_EQ(w->sbPanel0->text(), QString());
}

TEST_F(MasterData, AccessCodesOnlyForTheActiveDistrictsClubsWithoutOne)
{
    const int saison = data.saison();
    // The district is read from the active season's row in SAISONEN.
    const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (99, 99, 'Fremd')"));
    // Clubs 1 to 25 belong to that district and clubs 26 to 30 to district 99. None is given a
    // code here.
    for (int i = 1; i <= 30; ++i)
        data.exec(QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, SPERREN_MD, MANUELLENEUANLAGE) "
                                 "VALUES (:P1, :P2, :P1, 'V', 'N', 'N')"), {i, i <= 25 ? gau : 99});
    // Club 1 gets an empty text and club 2 the code 42, and both are kept as they are.
    data.exec(QStringLiteral("UPDATE VEREINE SET OFFLINEMELDERPASSWORT = '' WHERE VEREIN_ID = 1"));
    data.exec(QStringLiteral("UPDATE VEREINE SET OFFLINEMELDERPASSWORT = '42' WHERE VEREIN_ID = 2"));
    // The active-season query is read again and placed on the season before the window opens.
    dmH->qrAktiveSaison->refresh();
    ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));

    auto *w = ShowChildForm<TfrVereine>(10);
    ASSERT_NE(w, nullptr);
    w->acPasswoerterGen->trigger();
    // Exactly one information text, "fertig", is shown after a run.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("fertig")});
    // codes maps VEREIN_ID to the raw column value, so NULL and an empty text stay apart.
    auto codes = [&] {
        QMap<int, QVariant> result;
        for (const QVariantMap &r : data.rows(QStringLiteral("SELECT VEREIN_ID, OFFLINEMELDERPASSWORT FROM VEREINE")))
            result.insert(r.value(QStringLiteral("VEREIN_ID")).toInt(), r.value(QStringLiteral("OFFLINEMELDERPASSWORT")));
        return result;
    };
    const auto first = codes();
    EXPECT_EQ(first.value(1).toString(), QString()) << "an empty text is a code";
    // An empty text is not NULL, and it is left as it was.
    EXPECT_FALSE(first.value(1).isNull());
    EXPECT_EQ(first.value(2).toString(), QStringLiteral("42"));
    // Clubs 3 to 25 had no code, and each now holds one from 1001 to 9998.
    for (int i = 3; i <= 25; ++i) {
        const int code = first.value(i).toInt();
        EXPECT_TRUE(code >= 1001 && code <= 9998) << code;
    }
    for (int i = 26; i <= 30; ++i)
        EXPECT_TRUE(first.value(i).isNull()) << "other districts are left alone";
    // A second run finds no club of the district without a code, so the map is unchanged.
    w->acPasswoerterGen->trigger();
    EXPECT_EQ(codes(), first) << "a second run changes nothing";
}

TEST_F(MasterData, ClubsCreatedByHandAndTheMultiPicker)
{
    const int saison = data.saison();
    const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (99, 99, 'Fremd')"));
    QStringList keys;
    for (int i = 1; i <= 4; ++i) {
        // Clubs 7001 to 7004 are made. The first three go to the active district and the fourth to
        // district 99, so the picker lists three.
        const int key = data.verein(7000 + i, QStringLiteral("V%1").arg(i));
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {i <= 3 ? gau : 99, key});
        keys.append(QString::number(key));
    }
    dmH->qrAktiveSaison->refresh();
    ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));

    QStringList ids;
    // Activating a row toggles its mark. Rows 2, 0 and 1 get marked, and the second activation of
    // row 1 unmarks it, leaving rows 0 and 2.
    AppFixture::whenModal<TfrVereine>([](TfrVereine *w) {
        EXPECT_EQ(w->qr1->rowCount(), 3) << "the active season's district";
        emit w->gr1->rowActivated(2);
        emit w->gr1->rowActivated(0);
        emit w->gr1->rowActivated(1);
        emit w->gr1->rowActivated(1);
        w->acUebernehmen->trigger();
    });
    // Taking with marks returns 1 and fills ids with the marked keys in the list's order, not in
    // the order they were marked.
    EXPECT_EQ(SelectVereine(10, ids), 1);
    EXPECT_EQ(ids, (QStringList{keys[0], keys[2]})) << "marks in the list's order; a second double-click unmarks";

    auto *w = ShowChildForm<TfrVereine>(10);
    ASSERT_NE(w, nullptr);
    // While browsing, choosing a district has no effect.
    w->acGauAuswaehlen->trigger(); // browsing: nothing happens
    w->acEinfuegen->trigger();
    // A club created in this window is marked MANUELLENEUANLAGE "J".
    EXPECT_EQ(w->qr1->text(QStringLiteral("MANUELLENEUANLAGE")), QStringLiteral("J"));
    // The district picker is scripted to take district 99, which lies outside the active season's
    // district.
    AppFixture::whenModal<TfrGaue>([](TfrGaue *g) {
        g->runSearchAndShowGrid();
        g->qr1->locateKey(99);
        g->acUebernehmen->trigger();
    });
    // In insert mode the action opens the district picker and copies the chosen district's name
    // into GAU.
    w->acGauAuswaehlen->trigger();
    EXPECT_EQ(w->qr1->text(QStringLiteral("GAU")), QStringLiteral("Fremd"));
    type(w, QStringLiteral("VEREINSNR"), QStringLiteral("99001"));
    type(w, QStringLiteral("VEREIN"), QStringLiteral("Neu"));
    w->acBestaetigen->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT GAU_ID FROM VEREINE WHERE VEREINSNR = 99001")).toInt(), 99);
    EXPECT_EQ(data.value(QStringLiteral("SELECT MANUELLENEUANLAGE FROM VEREINE WHERE VEREINSNR = 99001")).toString(),
              QStringLiteral("J"));
    EXPECT_EQ(w->sbPanel0->text(), QString());
}

TEST(AccessCode, AlwaysInRange)
{
    // Makes 5000 draws, each required to fall in the same range from 1001 to 9998 that the code
    // generation test checks.
    for (int i = 0; i < 5000; ++i) {
        const int code = NewAccessCode();
        ASSERT_TRUE(code >= 1001 && code <= 9998) << code;
    }
}

TEST_F(MasterData, NewDatabasePrintsTheListWithItsFallbackPrinterDefinition)
{
    // The report template is copied into FRReports under the fixture's home directory.
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfGaue.fr3"), templates + QStringLiteral("/rfGaue.fr3"));
    data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 12, 'Schwaben-Süd')"));
    // Printing goes through the hook installed here, and the hook is cleared right after the
    // print.
    InstallPrintReportFormular();
    auto *w = ShowChildForm<TfrGaue>(10);
    ASSERT_NE(w, nullptr);
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Gaue.pdf"));
    // When no PDF appears, the recorded user texts are shown with the failure.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    // The status bar names the written file with native separators.
    EXPECT_EQ(w->sb1->currentMessage(), QStringLiteral("Datei geschrieben: %1").arg(QDir::toNativeSeparators(pdf)))
        << "the status line tells where the file went";
    QProcess pdftotext;
    // The "-" argument makes pdftotext write the PDF's text to standard output, and the test waits
    // up to 10 seconds.
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(10000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Both the list's title and the inserted district's name must appear in the printed text.
    EXPECT_TRUE(text.contains(QStringLiteral("Liste aller Gaue"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Schwaben-Süd"))) << text.toStdString();
}

// A row that others refer to is refused with a notice naming them; the row stays.
TEST_F(MasterData, DeletingAReferencedRowIsRefusedNamingWhatRefersToIt)
{
    const int saison = data.saison();
    // A league group in the active season lets a team be registered for a club.
    const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("A"), 1);
    // withTeam has one team and two passes, withPass has one pass, and free has nothing. The
    // notices below carry exactly these counts.
    const int withTeam = data.verein(7001, QStringLiteral("Mit Mannschaft"));
    data.mannschaft(gruppe, withTeam, 1);
    data.pass(70001, withTeam);
    data.pass(70002, withTeam);
    const int withPass = data.verein(7002, QStringLiteral("Mit Pass"));
    data.pass(70003, withPass);
    const int free = data.verein(7003, QStringLiteral("Frei"));
    // The window lists the clubs of the active season's district.
    data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = (SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1)"), {saison});
    dmH->qrAktiveSaison->refresh();
    ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));

    auto *w = ShowChildForm<TfrVereine>(10);
    ASSERT_NE(w, nullptr);
    // The list is read so that locateKey can find each club.
    w->runSearchAndShowGrid();
    // Any question, such as the confirmation of a deletion, is answered yes.
    app.user.questionDefault = true;
    const struct {
        int club;
        const char *notice; // empty: deleted
    } cases[] = {
        {withTeam, "Der Verein kann nicht gelöscht werden, weil noch darauf verwiesen wird: Mannschaften (1), Pässe (2)."},
        {withPass, "Der Verein kann nicht gelöscht werden, weil noch darauf verwiesen wird: Pässe (1)."},
        {free, ""},
    };
    for (const auto &c : cases) {
        // Recorded texts are cleared for each case, so the checks see only this deletion's texts.
        app.user.clear();
        ASSERT_TRUE(w->qr1->locateKey(c.club));
        // A refused deletion may end in SilentAbort, which is caught so the checks below still
        // run.
        try {
            w->acLoeschen->trigger();
        } catch (const SilentAbort &) {
        }
        const int left = data.value(QStringLiteral("SELECT COUNT(*) FROM VEREINE WHERE VEREIN_ID = :P1"), {c.club}).toInt();
        // A non-empty notice means the deletion is expected to be refused.
        if (*c.notice) {
            EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QString::fromUtf8(c.notice)});
            // References are checked before the confirmation question, so a refusal asks nothing.
            EXPECT_TRUE(app.user.texts(QStringLiteral("question")).isEmpty()) << "refused before the question";
            EXPECT_EQ(left, 1);
        } else {
            EXPECT_EQ(left, 0);
        }
    }

    // The other references the windows check, by the routine they share.
    const int disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    // A group-size row on the season's discipline adds a second kind of reference to it.
    data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (1, :P1, 6)"), {disziplin});
    const int team = data.value(QStringLiteral("SELECT MANNSCHAFT_ID FROM MANNSCHAFTEN")).toInt();
    const int other = data.mannschaft(gruppe, withPass, 1);
    // The match lists team first and other second. The expectations below count it for the season
    // and for other as guest team.
    data.wettkampf(gruppe, 1, QDate(2025, 10, 3), team, other);
    // ReferencesTo lists each referring table with its count, joined by ", ".
    EXPECT_EQ(ReferencesTo(dmH->coTNLX, QStringLiteral("DISZIPLINEN"), disziplin), QStringLiteral("Saisons (1), Gruppengrößen (1)"));
    EXPECT_EQ(ReferencesTo(dmH->coTNLX, QStringLiteral("SAISONEN"), saison), QStringLiteral("Ligen (1), Wettkämpfe (1)"));
    EXPECT_EQ(ReferencesTo(dmH->coTNLX, QStringLiteral("MANNSCHAFTEN"), other), QStringLiteral("Wettkämpfe als Gastmannschaft (1)"));
    // District 1 is still referred to by one season and by two clubs, withTeam and withPass,
    // because free was deleted above.
    EXPECT_EQ(ReferencesTo(dmH->coTNLX, QStringLiteral("GAUE"), 1), QStringLiteral("Vereine (2), Saisons (1)"));

    // A new database declares the keys as a backstop; their violation reads in German.
    try {
        // This delete bypasses the window's check, so the database's foreign key refuses it and
        // DbError carries the German text.
        data.exec(QStringLiteral("DELETE FROM VEREINE WHERE VEREIN_ID = :P1"), {withTeam});
        FAIL() << "deleted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der Datensatz kann nicht gelöscht oder geändert werden: "
                                                          "Datensätze der Tabelle MANNSCHAFTEN verweisen noch darauf.")))
            << e.message().toStdString();
    }
}

// A database made elsewhere lacks the keys and may hold orphans: it still opens and reads.
TEST_F(MasterData, DatabaseWithOrphansStillOpens)
{
    // Dropping the team-to-club foreign key lets a team refer to a club that does not exist.
    data.exec(QStringLiteral("ALTER TABLE MANNSCHAFTEN DROP CONSTRAINT FK_MANNSCHAFTEN_VEREIN"));
    const int gruppe = data.gruppe(data.liga(data.saison(), QStringLiteral("Kreisliga"), 1), QStringLiteral("A"), 1);
    // No club 4711 exists, so this team is an orphan.
    data.exec(QStringLiteral("INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, LIGAGRUPPE_ID, VEREIN_ID, MANNSCHAFTSNR) VALUES (999, :P1, 4711, 1)"),
              {gruppe});
    // Connecting again must succeed with the orphan present.
    app.connect();
    // dmH->coTNLX is read again after reconnecting, and the one team is counted through it.
    EXPECT_EQ(LeagueData(dmH->coTNLX).value(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN")).toInt(), 1);
}
