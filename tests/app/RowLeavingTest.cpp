// The data grid of every window, on its own: a row being edited is left by every way a user
// leaves it (the grid's keys, a click, the navigator, the master grid moving), each with an edit
// the database stores and one it refuses. The keys go through the X server.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "Connection.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "Query.h"
#include "QueryActions.h"
#include "XKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

// Readable texts in the failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

#define PRESS(key, modifiers)                                                                                              \
    do {                                                                                                                   \
        QString reason_;                                                                                                   \
        ASSERT_TRUE(XKeys::Press(key, modifiers, &reason_)) << reason_.toStdString();                                      \
    } while (false)

#define TYPE(text)                                                                                                         \
    do {                                                                                                                   \
        QString reason_;                                                                                                   \
        ASSERT_TRUE(XKeys::Type(text, &reason_)) << reason_.toStdString();                                                 \
    } while (false)

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The members of club 1 by number: key, number, name.
struct Member {
    int id;
    int nr;
    const char *name;
};
const Member kMembers[] = {{1, 10, "Anna"}, {2, 20, "Berta"}, {3, 30, "Clara"}, {4, 40, "Dora"}, {5, 50, "Emma"},
                           {6, 60, "Frieda"}, {7, 70, "Greta"}};

// How the row is left.
enum class Way { Up, Down, PageUp, PageDown, CtrlHome, CtrlEnd, Tab, Click, Naechster, Letzter, MasterKey, MasterClick };
struct Leaving {
    const char *name;
    Way way;
    int landsOn; // the member the cursor stands on once Berta's row is stored (0: the master moved)
};
const Leaving kWays[] = {
    {"Up", Way::Up, 1},
    {"Down", Way::Down, 3},
    {"PgUp", Way::PageUp, 1},
    {"PgDn", Way::PageDown, 5},
    {"Ctrl+Home", Way::CtrlHome, 1},
    {"Ctrl+End", Way::CtrlEnd, 5},
    {"Tab past the last column", Way::Tab, 3},
    {"a click on Dora", Way::Click, 4},
    {"the navigator's \"Nächster\"", Way::Naechster, 3},
    {"the navigator's \"Letzter\"", Way::Letzter, 5},
    {"Down in the clubs", Way::MasterKey, 0},
    {"a click on Biber", Way::MasterClick, 0},
};

// Clubs and their members, each list in a grid with its navigator and edit actions, the members
// the detail of the clubs. The members are read anew after every store, as many windows do, so
// that a row whose number changed takes its place in the order.
class RowLeaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(XKeys::DesktopProblem(), QString());
        params.path = app.home.file(QStringLiteral("rows.fdb"));
        Connection::createDatabase(params);
        db.open(params);
        db.execute(QStringLiteral("CREATE TABLE CLUBS (CLUB_ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
        db.execute(QStringLiteral("CREATE TABLE MEMBERS (MEMBER_ID INTEGER NOT NULL PRIMARY KEY, CLUB_ID INTEGER, "
                                  "NAME VARCHAR(20), NR INTEGER, CONSTRAINT MEMBERS_NR UNIQUE (NR))"));
        db.execute(QStringLiteral("INSERT INTO CLUBS VALUES (1, 'Adler')"));
        db.execute(QStringLiteral("INSERT INTO CLUBS VALUES (2, 'Biber')"));

        clubs = new EditableQuery(db, &window);
        clubs->setSql(QStringLiteral("SELECT CLUB_ID, NAME FROM CLUBS ORDER BY CLUB_ID FOR UPDATES"));
        clubs->setKeyLink(QStringLiteral("CLUBS"), QStringLiteral("CLUB_ID"));
        clubs->setColumnHidden(QStringLiteral("CLUB_ID"), true);
        members = new EditableQuery(db, &window);
        members->setSql(QStringLiteral("SELECT MEMBER_ID, CLUB_ID, NAME, NR FROM MEMBERS ORDER BY NR FOR UPDATES"));
        members->setKeyLink(QStringLiteral("MEMBERS"), QStringLiteral("MEMBER_ID"));
        members->setDisplayLabel(QStringLiteral("NR"), QStringLiteral("Nr"));
        members->setMaster(clubs, {}, {{QStringLiteral("CLUB_ID"), QStringLiteral("CLUB_ID")}});
        members->afterPost = [](EditableQuery &q) { q.refresh(); };

        auto *layout = new QHBoxLayout(&window);
        const auto box = [&](EditableQuery *q, DbGrid *&grid, QueryActions *&actions) {
            auto *column = new QVBoxLayout;
            grid = new DbGrid(&window);
            grid->setQuery(q);
            actions = new QueryActions(q, &window);
            actions->setGrid(grid);
            actions->useKeys({grid});
            auto *bar = new QToolBar(&window);
            bar->addActions({actions->Erster, actions->Vorheriger, actions->Naechster, actions->Letzter,
                             actions->Bearbeiten, actions->Bestaetigen, actions->Verwerfen});
            column->addWidget(bar);
            column->addWidget(grid);
            layout->addLayout(column);
        };
        box(clubs, clubGrid, clubActions);
        box(members, memberGrid, memberActions);
        memberGrid->setColumns({{QStringLiteral("NAME"), 160}, {QStringLiteral("NR"), 80}});
        window.resize(900, 500);
        window.show();
        Activate(&window);
    }

    // Club 1 with its members as in kMembers (club 2 has the last two), the cursor on Berta's
    // number, nothing being edited.
    void reset()
    {
        for (EditableQuery *q : {members, clubs})
            if (q->isEditing())
                q->cancel();
        db.execute(QStringLiteral("DELETE FROM MEMBERS"));
        for (const Member &m : kMembers)
            db.execute(QStringLiteral("INSERT INTO MEMBERS VALUES (%1, %2, '%3', %4)")
                           .arg(m.id)
                           .arg(m.id <= 5 ? 1 : 2)
                           .arg(QLatin1String(m.name))
                           .arg(m.nr));
        clubs->open();
        members->open();
        app.user.clear();
        Activate(&window);
        memberGrid->setFocus();
        memberGrid->setCurrentIndex(members->index(1, members->columnIndex(QStringLiteral("NR"))));
        Settle();
    }

    // F2 on Berta's number, the number typed over.
    void typeNumber(const QString &nr)
    {
        PRESS(Qt::Key_F2, Qt::NoModifier);
        ASSERT_TRUE(members->isEditing());
        ASSERT_NE(openEditor(), nullptr) << "F2 opened no cell";
        TYPE(nr);
        ASSERT_EQ(openEditor()->text(), nr);
    }

    QLineEdit *openEditor() const
    {
        for (auto *editor : memberGrid->viewport()->findChildren<QLineEdit *>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    // The members' numbers by key, as the database holds them.
    QMap<int, int> stored()
    {
        QMap<int, int> numbers;
        Query read(db, QStringLiteral("SELECT MEMBER_ID, NR FROM MEMBERS"));
        read.open();
        while (read.next())
            numbers.insert(read.value(0).toInt(), read.value(1).toInt());
        return numbers;
    }
    QMap<int, int> storedWith(int id, int nr) const
    {
        QMap<int, int> numbers;
        for (const Member &m : kMembers)
            numbers.insert(m.id, m.id == id ? nr : m.nr);
        return numbers;
    }

    // The key of the row the grid's cursor stands on, and of every row it highlights.
    static int keyAt(const DbGrid *grid, int row)
    {
        return grid->query()->valueAt(row, grid->query()->columnIndex(grid->query()->keyColumnName())).toInt();
    }
    static int cursorKey(const DbGrid *grid) { return keyAt(grid, grid->currentIndex().row()); }
    static QList<int> highlightedKeys(const DbGrid *grid)
    {
        QList<int> keys;
        for (const QModelIndex &i : grid->selectionModel()->selectedIndexes())
            if (!keys.contains(keyAt(grid, i.row())))
                keys << keyAt(grid, i.row());
        return keys;
    }
    static int rowOfKey(const DbGrid *grid, int key)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (keyAt(grid, r) == key)
                return r;
        return -1;
    }

    // Leaves Berta's row the way given.
    void leave(const Leaving &l);

    void clickRow(DbGrid *grid, int key)
    {
        const int row = rowOfKey(grid, key);
        ASSERT_GE(row, 0);
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->currentIndex().column()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        Settle();
    }

    AppFixture app;
    ConnectionParams params;
    Connection db;
    QWidget window;
    EditableQuery *clubs = nullptr, *members = nullptr;
    DbGrid *clubGrid = nullptr, *memberGrid = nullptr;
    QueryActions *clubActions = nullptr, *memberActions = nullptr;
};


} // namespace

// Berta's number 20 becomes 45: stored on every way of leaving, the row takes its place after
// Dora's (the rows are read anew) and the cursor stands on the row the user moved to, found by
// its key. Never is another row highlighted than the cursor's.
TEST_F(RowLeaving, AChangedRowIsStoredAndTheCursorGoesToTheRowChosen)
{
    for (const Leaving &l : kWays) {
        SCOPED_TRACE(l.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(typeNumber(QStringLiteral("45")));
        ASSERT_NO_FATAL_FAILURE(leave(l));
        EXPECT_EQ(app.user.texts(), QStringList());
        EXPECT_FALSE(members->isEditing());
        EXPECT_EQ(stored(), storedWith(2, 45));
        if (l.landsOn == 0) {
            EXPECT_EQ(cursorKey(clubGrid), 2) << "the master moved to Biber";
            EXPECT_EQ(highlightedKeys(clubGrid), QList<int>{2});
            EXPECT_EQ(members->rowCount(), 2) << "Biber's members";
            continue;
        }
        EXPECT_EQ(cursorKey(memberGrid), l.landsOn);
        EXPECT_EQ(members->rowKey(members->currentRow()).toInt(), l.landsOn);
        EXPECT_EQ(highlightedKeys(memberGrid), QList<int>{l.landsOn});
        EXPECT_EQ(cursorKey(clubGrid), 1);
    }
}

// Berta's number 20 becomes Clara's 30: the database refuses it on every way of leaving, the
// reason is shown, and the cursor, the highlight and the edit stay on Berta's row, the master on
// her club. What is typed next goes into her number; stored, only her row has changed.
TEST_F(RowLeaving, ARefusedRowKeepsTheCursorTheHighlightAndTheEdit)
{
    const QString refusal = QStringLiteral("Den Wert 30 für „Nr“ gibt es schon in einem anderen Datensatz.");
    for (const Leaving &l : kWays) {
        SCOPED_TRACE(l.name);
        reset();
        ASSERT_NO_FATAL_FAILURE(typeNumber(QStringLiteral("30")));
        ASSERT_NO_FATAL_FAILURE(leave(l));
        const QStringList shown = app.user.texts(QStringLiteral("error"));
        ASSERT_EQ(shown.size(), 1) << app.user.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().startsWith(refusal)) << shown.first().toStdString();
        ASSERT_TRUE(members->isEditing());
        EXPECT_EQ(members->rowKey(members->currentRow()).toInt(), 2);
        EXPECT_EQ(members->value(QStringLiteral("NR")).toInt(), 30) << "the typed number stays in the row";
        EXPECT_EQ(cursorKey(memberGrid), 2);
        EXPECT_EQ(highlightedKeys(memberGrid), QList<int>{2});
        EXPECT_EQ(cursorKey(clubGrid), 1);
        EXPECT_EQ(highlightedKeys(clubGrid), QList<int>{1});
        EXPECT_EQ(stored(), storedWith(2, 20));
        // The keys are back in Berta's number, after what was typed.
        ASSERT_TRUE(QTest::qWaitFor([this] { return openEditor() && openEditor()->hasFocus(); }, 2000)) << "her number is not open";
        EXPECT_EQ(openEditor()->text(), QStringLiteral("30"));
        TYPE(QStringLiteral("5"));
        PRESS(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(members->isEditing());
        EXPECT_EQ(stored(), storedWith(2, 305));
    }
}

// A row nothing was changed in is left without a store; a new row nothing was typed into goes.
TEST_F(RowLeaving, AnUntouchedRowIsGivenUpWhenLeft)
{
    reset();
    PRESS(Qt::Key_F2, Qt::NoModifier);
    ASSERT_TRUE(members->isEditing());
    PRESS(Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(members->isEditing());
    EXPECT_EQ(cursorKey(memberGrid), 3);

    members->insert();
    ASSERT_EQ(members->rowCount(), 6);
    memberGrid->setFocus();
    Settle();
    PRESS(Qt::Key_Up, Qt::NoModifier);
    EXPECT_FALSE(members->isEditing());
    EXPECT_EQ(members->rowCount(), 5) << "the new row went";
    EXPECT_EQ(cursorKey(memberGrid), 2);
    EXPECT_EQ(stored(), storedWith(0, 0));
    EXPECT_EQ(app.user.texts(), QStringList());
}

void RowLeaving::leave(const Leaving &l)
{
    const auto toolButton = [this](QAction *action) -> QWidget * {
        for (QToolBar *bar : window.findChildren<QToolBar *>())
            if (QWidget *button = bar->widgetForAction(action))
                return button;
        return nullptr;
    };
    switch (l.way) {
    case Way::Up: PRESS(Qt::Key_Up, Qt::NoModifier); break;
    case Way::Down: PRESS(Qt::Key_Down, Qt::NoModifier); break;
    case Way::PageUp: PRESS(Qt::Key_PageUp, Qt::NoModifier); break;
    case Way::PageDown: PRESS(Qt::Key_PageDown, Qt::NoModifier); break;
    case Way::CtrlHome: PRESS(Qt::Key_Home, Qt::ControlModifier); break;
    case Way::CtrlEnd: PRESS(Qt::Key_End, Qt::ControlModifier); break;
    case Way::Tab: PRESS(Qt::Key_Tab, Qt::NoModifier); break;
    case Way::Click: ASSERT_NO_FATAL_FAILURE(clickRow(memberGrid, 4)); break;
    case Way::Naechster: QTest::mouseClick(toolButton(memberActions->Naechster), Qt::LeftButton); break;
    case Way::Letzter: QTest::mouseClick(toolButton(memberActions->Letzter), Qt::LeftButton); break;
    case Way::MasterKey:
        // The keyboard goes to the clubs by a click on Adler, the club the cursor is on.
        ASSERT_NO_FATAL_FAILURE(clickRow(clubGrid, 1));
        ASSERT_TRUE(clubGrid->hasFocus());
        PRESS(Qt::Key_Down, Qt::NoModifier);
        break;
    case Way::MasterClick: ASSERT_NO_FATAL_FAILURE(clickRow(clubGrid, 2)); break;
    }
    Settle();
}
