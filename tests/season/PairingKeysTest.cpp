/*
 * Drives the pairing-key window against a live database and checks every effect with direct SQL.
 * The upper grid holds group sizes per discipline and the lower grid holds the keys of the current
 * group size. SetUp connects, makes the autumn 2025 season active and adds a second discipline,
 * lp, beside the season's own discipline, lg. Each test then opens the window with ShowChildForm
 * and works it through its actions, toolbar buttons or typed keys. Question boxes are answered
 * through app.user.questionAnswers, and a modal discipline chooser through AppFixture::whenModal,
 * both set before the action that raises them.
 */
#include "AppFixture.h"
#include "Errors.h"
#include "Disziplinen.h"
#include "FRPrint.h"
#include "LeagueData.h"
#include "GuardedConnect.h"
#include "Paarungsschluessel.h"
#include "QtPrinters.h"
#include "Query.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QProcess>

namespace {
class PairingKeys : public ::testing::Test
{
protected:
    // The order matters: the connection must exist before any query runs, and the active-season
    // query is refreshed after the insert so that locateKey can find the season. The area is taken
    // with the same 10 that every test passes to ShowChildForm.
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Herbst"), 2025);
        // lg is the discipline the window shows, so group sizes typed or copied into the window
        // are expected under this id.
        lg = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        // GEN_ID advances the Firebird generator by one and returns the new value, and
        // RDB$DATABASE has exactly one row. The id is therefore drawn before the explicit INSERT
        // that uses it.
        lp = data.value(QStringLiteral("SELECT GEN_ID(GEN_DISZIPLINEN_ID, 1) FROM RDB$DATABASE")).toInt();
        // Adds a second discipline, "2.10 Luftpistole", which the copy test chooses as its source.
        data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (:P1, '2.10', 'Luftpistole')"), {lp});
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        area.use(10);
    }
    void TearDown() override
    {
        // Gives back the area taken in SetUp so the next test can use it again.
        area.release();
    }

    // Counts the group sizes stored for one discipline. This shows whether an insert, delete or
    // copy reached the discipline the test expects.
    int groups(int disziplin)
    {
        return data.value(QStringLiteral("SELECT COUNT(*) FROM GRUPPEN WHERE DISZIPLIN_ID = :P1"), {disziplin}).toInt();
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    WindowArea area;
    // saison is the active season's id, lg its discipline and lp the extra discipline; all stay 0
    // until SetUp has run.
    int saison = 0, lg = 0, lp = 0;
};
} // namespace

TEST_F(PairingKeys, GroupSizesOfTheActiveDisciplineWithTheirKeys)
{
    auto *w = ShowChildForm<TfrPaarungsschluessel>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Paarungsschluessel"));
    EXPECT_EQ(w->lbDisziplin->text(), QStringLiteral("Paarungsschlüssel für Disziplin: [1.10] Luftgewehr"));
    w->acEinfuegen->trigger();
    w->qr1->setValue(QStringLiteral("GRUPPENZAHL"), 4);
    w->acBestaetigen->trigger();
    // The group size is entered without choosing a discipline, so a count of one under lg shows
    // the window filled it in from the active season.
    EXPECT_EQ(groups(lg), 1) << "a new group size belongs to the active season's discipline";
    // The pairs 1-4 and 2-3 make a complete first round for four teams, which gives two keys under
    // one group size.
    for (const auto &[round, pair, home, guest] : {std::tuple{1, 1, 1, 4}, std::tuple{1, 2, 2, 3}}) {
        w->acAppend2->trigger();
        w->qr2->setValue(QStringLiteral("DURCHGANGNR"), round);
        w->qr2->setValue(QStringLiteral("PAARUNGNR"), pair);
        w->qr2->setValue(QStringLiteral("HEIMSETZNR"), home);
        w->qr2->setValue(QStringLiteral("GASTSETZNR"), guest);
        w->acBestaetigen2->trigger();
    }
    // The group id is read back from qr1 after posting, so the count below checks only this
    // group's keys.
    const int gruppe = w->qr1->value(QStringLiteral("GRUPPEN_ID")).toInt();
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM PAARUNGSSCHLUESSEL WHERE GRUPPEN_ID = :P1"), {gruppe}).toInt(), 2);

    // Deleting the group size asks with its own words and takes its keys along.
    app.user.questionAnswers = {true};
    w->acLoeschen->trigger();
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrPaarungsschluessel::kDeleteGroupQuestion});
    EXPECT_EQ(groups(lg), 0);
    // This counts keys over the whole table with no filter, so zero proves the keys went with
    // their group.
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM PAARUNGSSCHLUESSEL")).toInt(), 0);
}

TEST_F(PairingKeys, CopyFromAnotherDiscipline)
{
    // Seeds a group size of 6 with one key under lp, the discipline that is later chosen as the
    // copy source.
    const int g = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
    data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, 6)"), {g, lp});
    data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                             "VALUES (:P1, 1, 1, 1, 6)"), {g});
    auto *w = ShowChildForm<TfrPaarungsschluessel>(10);
    ASSERT_NE(w, nullptr);

    // Cancelled choice: the question comes with an empty text, and nothing is copied.
    AppFixture::whenModal<TfrDisziplinen>([](TfrDisziplinen *d) { d->close(); });
    app.user.questionAnswers = {true};
    w->acPaarungsschluesselKopieren->trigger();
    EXPECT_EQ(app.user.texts(QStringLiteral("question")).last(),
              QStringLiteral("Wollen Sie wirklich alle Paarungsschlüssel der Disziplin \r\n kopieren?"));
    EXPECT_EQ(groups(lg), 0);

    // This time the chooser searches, moves to lp and takes it, so the question names "2.10
    // Luftpistole" and the group of 6 is copied to lg.
    AppFixture::whenModal<TfrDisziplinen>([this](TfrDisziplinen *d) {
        d->runSearchAndShowGrid();
        d->qr1->locateKey(lp);
        d->acUebernehmen->trigger();
    });
    app.user.questionAnswers = {true};
    w->acPaarungsschluesselKopieren->trigger();
    EXPECT_EQ(app.user.texts(QStringLiteral("question")).last(),
              QStringLiteral("Wollen Sie wirklich alle Paarungsschlüssel der Disziplin \r\n2.10 Luftpistole kopieren?"));
    EXPECT_EQ(groups(lg), 1);
    EXPECT_EQ(w->qr1->rowCount(), 1);
    // The single seeded key arrives with the copied group and shows in the lower grid without any
    // reload by the test.
    EXPECT_EQ(w->qr2->rowCount(), 1) << "the keys of the copied group size show";
}

TEST_F(PairingKeys, PrintsGroupsWithTheirKeys)
{
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    // QFile::copy does not overwrite an existing file, so a template already in the home directory
    // is kept.
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfPaarungsschluessel.fr3"), templates + QStringLiteral("/rfPaarungsschluessel.fr3"));
    for (int size : {4, 6}) {
        const int g = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
        // Two groups, of 4 and of 6, each get one key. The key's numbers are derived from the
        // size: a size of 4 gives 41 and 42, and 6 gives 61 and 62, so the PDF text shows which
        // key printed under which heading.
        data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, :P3)"), {g, lg, size});
        data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                                 "VALUES (:P1, 1, 1, :P2, :P3)"), {g, size * 10 + 1, size * 10 + 2});
    }
    InstallPrintReportFormular();
    auto *w = ShowChildForm<TfrPaarungsschluessel>(10);
    ASSERT_NE(w, nullptr);
    w->Print(PrintMode::Pdf);
    // Clears the report hook installed above once the PDF has been written.
    SetPrintReportHook({});
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Paarungsschlüssel.pdf"));
    // If the PDF is missing, every message the user was shown is printed to explain why.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    // "-layout" keeps the page order of the text, and "-" sends the text to standard output, where
    // it is read below.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const char *expected : {"Gruppen mit 4 Mannschaften", "Gruppen mit 6 Mannschaften", "41", "42", "61", "62"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The key 41 must appear before the heading of the group of 6, which proves each key prints
    // under its own group.
    EXPECT_LT(text.indexOf(QStringLiteral("41")), text.indexOf(QStringLiteral("Gruppen mit 6"))) << "keys under their group";
}

TEST_F(PairingKeys, GroupSizeAndKeysAreTypedIntoTheGrids)
{
    auto *w = ShowChildForm<TfrPaarungsschluessel>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->gr1->isVisibleTo(w)) << "group sizes beside the keys";
    EXPECT_EQ(w->gr1->columnWidth(w->gr1->columnOf(QStringLiteral("GRUPPENZAHL"))) > 0, true);
    EXPECT_FALSE(w->gr1->isColumnHidden(w->gr1->columnOf(QStringLiteral("WETTKAMPFNR"))));

    // "Append" without a size: refused with a word, nothing stored.
    w->acEinfuegen->trigger();
    EXPECT_TRUE(w->gr1->isVisibleTo(w)) << "a new group size is typed in the grid";
    // The abort count is taken before posting, so the difference counts only the abort of this
    // post.
    const int aborts = SlotAbortCount();
    w->acBestaetigen->trigger();
    EXPECT_EQ(SlotAbortCount() - aborts, 1) << "the post ends in the silent abort";
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrPaarungsschluessel::kGruppenzahlFehlt});
    EXPECT_EQ(groups(lg), 0);

    // The open cell editor is found as the last visible direct child of the viewport. Ctrl+A
    // selects any old text so that the typed text replaces it, and Tab moves on to the next
    // column.
    auto typeCell = [](DbGrid *grid, const QString &text, bool tab) {
        QWidget *editor = nullptr;
        for (auto *child : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                editor = child;
        ASSERT_NE(editor, nullptr) << "a cell editor is open";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        if (tab)
            QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    QTest::keyClicks(w->gr1, QStringLiteral("4")); // typing on the cell opens its editor again
    // The cell opened by typing "4" is still in edit when the action fires, so the GRUPPENZAHL of
    // 4 stored here proves the open cell is written before the post.
    w->acBestaetigen->trigger(); // the tool button takes no focus: the open cell is written first
    EXPECT_EQ(data.value(QStringLiteral("SELECT GRUPPENZAHL FROM GRUPPEN WHERE DISZIPLIN_ID = :P1"), {lg}).toInt(), 4);

    w->acAppend2->trigger();
    // Round, pair and home are each typed and left with Tab. Guest is typed without Tab, so its
    // value reaches the database only through the post.
    for (const char *value : {"1", "1", "1"})
        typeCell(w->gr2, QString::fromLatin1(value), true);
    typeCell(w->gr2, QStringLiteral("4"), false);
    w->acBestaetigen2->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT DURCHGANGNR || '/' || PAARUNGNR || ' ' || HEIMSETZNR || '-' || GASTSETZNR "
                                        "FROM PAARUNGSSCHLUESSEL")).toString(),
              QStringLiteral("1/1 1-4"));

    // A row typed by keyboard alone: Enter moves to the next column, the last one only takes the value.
    const auto openEditor = [w]() -> QLineEdit * {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto *line : w->gr2->viewport()->findChildren<QLineEdit *>())
            if (!line->isHidden())
                return line;
        return nullptr;
    };
    w->acAppend2->trigger();
    // Return is pressed four times, once per column. After the fourth column no editor may open,
    // and the stored row must read 1/2 2-3.
    for (const char *value : {"1", "2", "2", "3"}) {
        QLineEdit *editor = openEditor();
        ASSERT_NE(editor, nullptr) << "Enter opened the next column's editor";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(value));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(openEditor(), nullptr) << "nothing more after the last column";
    w->acBestaetigen2->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT DURCHGANGNR || '/' || PAARUNGNR || ' ' || HEIMSETZNR || '-' || GASTSETZNR "
                                        "FROM PAARUNGSSCHLUESSEL WHERE PAARUNGNR = 2")).toString(),
              QStringLiteral("1/2 2-3"));
}

// Both lists carry the navigation and editing bar with "Aktualisieren": the keys are browsed
// with their own buttons and show what another user stored once refreshed.
TEST_F(PairingKeys, BothListsBrowseAndRefreshWithTheButtonsOfTheirBars)
{
    // size holds the new group's id, under which all three keys below are stored.
    const int size = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
    data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, 4)"), {size, lg});
    const auto addKey = [&](int round, int pair, int home, int guest) {
        data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"), {size, round, pair, home, guest});
    };
    addKey(1, 1, 1, 4);
    addKey(1, 2, 2, 3);
    addKey(2, 1, 4, 3);
    // The area is shown and made large enough because isVisible is false for toolbar buttons until
    // their window is on screen.
    area.resize(1000, 600);
    area.show();
    auto *w = ShowChildForm<TfrPaarungsschluessel>(10);
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();

    const QStringList captions = {QStringLiteral("Erster"), QStringLiteral("Vorheriger"), QStringLiteral("Nächster"),
                                  QStringLiteral("Letzter"), QStringLiteral("Bearbeiten"), QStringLiteral("Append"),
                                  QStringLiteral("Löschen"), QStringLiteral("Bestätigen"), QStringLiteral("Verwerfen"),
                                  QStringLiteral("Aktualisieren")};
    // Collects the captions whose buttons are actually visible, skipping separators, so hidden
    // actions do not count.
    const auto shownCaptions = [](const QList<QToolBar *> &bars) {
        QStringList shown;
        for (QToolBar *bar : bars)
            for (QAction *a : bar->actions())
                if (!a->isSeparator() && bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible())
                    shown << a->text();
        return shown;
    };
    auto *keyBar = w->findChild<QToolBar *>(QStringLiteral("tbPaarungen"));
    ASSERT_NE(keyBar, nullptr);
    EXPECT_EQ(shownCaptions({w->tbNavigation, w->tbEditing}), captions) << "the group sizes";
    EXPECT_EQ(shownCaptions({keyBar}), captions) << "the keys";

    // The button is clicked with the mouse rather than by triggering the action. An unknown
    // caption or a disabled button fails the test.
    const auto click = [keyBar](const QString &caption) {
        for (QAction *a : keyBar->actions())
            if (a->text() == caption) {
                QWidget *button = keyBar->widgetForAction(a);
                ASSERT_TRUE(button && button->isEnabled()) << caption.toStdString();
                QTest::mouseClick(button, Qt::LeftButton);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no " << caption.toStdString();
    };
    const auto currentKey = [w] {
        return w->qr2->text(QStringLiteral("DURCHGANGNR")) + QLatin1Char('/') + w->qr2->text(QStringLiteral("PAARUNGNR"));
    };
    ASSERT_EQ(w->qr2->rowCount(), 3);
    // The keys sort as 1/1, 1/2, 2/1. Letzter moves to 2/1, Vorheriger back to 1/2, Erster to 1/1
    // and Nächster to 1/2.
    const std::pair<const char *, const char *> steps[] = {
        {"Letzter", "2/1"}, {"Vorheriger", "1/2"}, {"Erster", "1/1"}, {"Nächster", "1/2"},
    };
    for (const auto &[caption, key] : steps) {
        click(QString::fromUtf8(caption));
        EXPECT_EQ(currentKey(), QString::fromLatin1(key)) << caption;
    }

    // Another user adds a key: "Aktualisieren" shows it and stays on the key it stood on.
    addKey(2, 2, 1, 2);
    click(QStringLiteral("Aktualisieren"));
    EXPECT_EQ(w->qr2->rowCount(), 4);
    EXPECT_EQ(currentKey(), QStringLiteral("1/2"));
    click(QStringLiteral("Letzter"));
    // The new key 2/2 sorts last, so Letzter reaching it proves the refreshed rows are in order.
    EXPECT_EQ(currentKey(), QStringLiteral("2/2"));
}
