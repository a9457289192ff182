// Numbers, dates and times typed key by key into the grid's cells and the bound edits: the
// field takes what was typed, or refuses it naming the field; a two-digit year is expanded only
// when the field is left.
#include "Connection.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "Errors.h"
#include "Query.h"
#include "ScriptedUser.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// Readable texts in the failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The fixture creates TERMINE with one row and opens an EditableQuery over it. It puts a grid and
// three bound edits (TAG, BEGINN, NAME) into a window that is shown and made active, so real focus
// and key events reach them.
class TypedInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.path = home.file(QStringLiteral("test.fdb"));
        Connection::createDatabase(params);
        db.open(params);
        // The columns cover integer, double, date, timestamp and text. Row 1 is the only row the
        // tests edit and read back.
        db.execute(QStringLiteral("CREATE TABLE TERMINE (TERMIN_ID INTEGER NOT NULL PRIMARY KEY, NR INTEGER, "
                                  "RINGE DOUBLE PRECISION, TAG DATE, BEGINN TIMESTAMP, NAME VARCHAR(20))"));
        db.execute(QStringLiteral("INSERT INTO TERMINE VALUES (1, 7, 350.5, '2001-02-03', '2001-02-03 18:00:00', 'Erster')"));
        q = std::make_unique<EditableQuery>(db);
        q->setSql(QStringLiteral("SELECT TERMIN_ID, NR, RINGE, TAG, BEGINN, NAME FROM TERMINE FOR UPDATES"));
        // The query is given the table and key column its updates go to. The key is hidden, so it
        // has no grid column.
        q->setKeyLink(QStringLiteral("TERMINE"), QStringLiteral("TERMIN_ID"));
        q->setColumnHidden(QStringLiteral("TERMIN_ID"), true);
        // These labels are the field names the refusals quote, e.g. „Nummer“ for NR.
        const char *labels[][2] = {{"NR", "Nummer"}, {"RINGE", "Ringe"}, {"TAG", "Tag"}, {"BEGINN", "Beginn"}};
        for (const auto &[column, label] : labels)
            q->setDisplayLabel(QString::fromLatin1(column), QString::fromLatin1(label));
        q->open();

        auto *layout = new QVBoxLayout(&window);
        grid = new DbGrid(&window);
        grid->setQuery(q.get());
        // RINGE cells are edited through a NumberDelegate instead of the grid's default editor.
        grid->setColumnDelegate(QStringLiteral("RINGE"), new NumberDelegate(1, grid));
        layout->addWidget(grid);
        for (const char *column : {"TAG", "BEGINN", "NAME"}) {
            auto *edit = new DbEdit(q.get(), QString::fromLatin1(column), &window);
            layout->addWidget(edit);
            edits.push_back(edit);
        }
        window.resize(700, 400);
        window.show();
        // The window must be active before any test runs, because typeKeys sends keys to
        // QApplication::focusWidget.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    // Keys typed one by one to whatever has the focus, as the keyboard sends them.
    static void typeKeys(QWidget *start, const QString &text)
    {
        for (const QChar c : text) {
            // The target is looked up again for every key, because the first key opens a cell
            // editor that takes the focus, and the later keys must go to it. The typed texts are
            // ASCII, so toLatin1 loses nothing.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : start;
            QTest::keyClick(target, c.toLatin1());
        }
    }

    // A key and what it sets off (a cell editor commits after its Enter).
    static void press(QWidget *target, Qt::Key key)
    {
        // processEvents lets the work queued by the key run before the caller checks the result.
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }

    void goToCell(const QString &column)
    {
        grid->setFocus();
        // Focus comes first, so the next key typed goes to the grid and opens an editor in this
        // cell of the query's current row.
        grid->setCurrentIndex(q->index(q->currentRow(), q->columnIndex(column)));
    }

    QLineEdit *openEditor() const
    {
        // Hidden editors are skipped. nullptr means no cell editor is open, which the tests use to
        // see that Escape closed it.
        for (auto *editor : grid->viewport()->findChildren<QLineEdit *>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    QVariant stored(const QString &column)
    {
        // A separate Query on db sees only what the EditableQuery has posted. An empty QVariant
        // comes back if row 1 is missing.
        Query read(db, QStringLiteral("SELECT %1 FROM TERMINE WHERE TERMIN_ID = 1").arg(column));
        read.open();
        return read.next() ? read.value(0) : QVariant();
    }

    DbEdit *edit(const QString &column) const
    {
        // nullptr for columns without an edit; only TAG, BEGINN and NAME have one.
        for (DbEdit *e : edits)
            if (e->column() == column)
                return e;
        return nullptr;
    }

    // Declared first, so it is destroyed last, after the connection that has the database file in
    // it open.
    TempHome home;
    ConnectionParams params;
    Connection db;
    // user collects the messages shown during a test; texts() reads them, optionally by kind.
    ScriptedUser user;
    std::unique_ptr<EditableQuery> q;
    QWidget window;
    DbGrid *grid = nullptr;
    std::vector<DbEdit *> edits;
};

struct DateCase {
    const char *typed;
    const char *column;   // TAG (a date) or BEGINN (a date and time)
    QDateTime expected;   // as stored
    const char *shown;    // in the field once it is left
};

// Two-digit years expand here as 90 to 1990, 19 to 2019 and 25 to 2025. A time typed into the DATE
// column TAG is dropped. A date alone in the TIMESTAMP column BEGINN stores midnight. Single-digit
// day and month are zero-padded in the shown form.
const DateCase kDateCases[] = {
    {"12.03.90", "TAG", QDateTime(QDate(1990, 3, 12), QTime(0, 0)), "12.03.1990"},
    {"12.03.1990", "TAG", QDateTime(QDate(1990, 3, 12), QTime(0, 0)), "12.03.1990"},
    {"1.5.90", "TAG", QDateTime(QDate(1990, 5, 1), QTime(0, 0)), "01.05.1990"},
    {"12.03.19", "TAG", QDateTime(QDate(2019, 3, 12), QTime(0, 0)), "12.03.2019"},
    {"04.10.2025 19:30", "TAG", QDateTime(QDate(2025, 10, 4), QTime(0, 0)), "04.10.2025"},
    {"12.03.1990", "BEGINN", QDateTime(QDate(1990, 3, 12), QTime(0, 0)), "12.03.1990"},
    {"4.10.25 19:30", "BEGINN", QDateTime(QDate(2025, 10, 4), QTime(19, 30)), "04.10.2025 19:30:00"},
    {"04.10.2025 19:30:15", "BEGINN", QDateTime(QDate(2025, 10, 4), QTime(19, 30, 15)), "04.10.2025 19:30:15"},
};

void ExpectStored(const QVariant &value, const DateCase &c)
{
    // TAG is a DATE column, so only the date part is compared. BEGINN is compared as a full date
    // and time.
    if (QString::fromLatin1(c.column) == QLatin1String("TAG"))
        EXPECT_EQ(value.toDate(), c.expected.date());
    else
        EXPECT_EQ(value.toDateTime(), c.expected);
}

} // namespace

// The same row is edited, committed and posted once per case, so each case starts from the
// previous case's stored value. Across all cases no message may be shown.
TEST_F(TypedInput, DatesTypedIntoAGridCellKeepEveryDigitUntilTheCellIsLeft)
{
    for (const DateCase &c : kDateCases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.typed);
        const QString column = QString::fromLatin1(c.column);
        q->edit();
        goToCell(column);
        typeKeys(grid, QString::fromLatin1(c.typed));
        QLineEdit *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed)) << "nothing is expanded while typing";
        press(editor, Qt::Key_Return);
        // The model's display text is already the expanded form after Return, so the expansion
        // happens when the cell commits, not while typing.
        EXPECT_EQ(q->index(q->currentRow(), q->columnIndex(column)).data().toString(), QString::fromUtf8(c.shown));
        q->post();
        ExpectStored(stored(column), c);
    }
    EXPECT_EQ(user.texts(), QStringList());
}

TEST_F(TypedInput, DatesTypedIntoAnEditAreExpandedWhenTheEditIsLeft)
{
    for (const DateCase &c : kDateCases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.typed);
        const QString column = QString::fromLatin1(c.column);
        q->edit();
        DbEdit *field = edit(column);
        field->setFocus();
        // selectAll makes the typed keys replace the previous case's text instead of adding to it.
        field->selectAll();
        typeKeys(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "nothing is expanded while typing";
        QTest::keyClick(field, Qt::Key_Tab);
        // Tab must move the focus out of the field; the expansion checked next depends on leaving
        // it.
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        q->post();
        ExpectStored(stored(column), c);
    }
    EXPECT_EQ(user.texts(), QStringList());
}

TEST_F(TypedInput, ACellRefusesWhatItsColumnCannotTakeNamingTheField)
{
    struct Case {
        const char *column;
        const char *typed;
        const char *refusal; // empty: taken
        QVariant stored;
    };
    // Each refusal names the typed text and the field's label. The two RINGE texts that differ
    // only in their decimal digits are handled differently: 371,55 is refused and 371,5 is taken.
    // 31 February and hour 25 are refused as dates. A refused case's stored value is the original
    // one.
    const Case cases[] = {
        {"NR", "3a5b", "„3a5b“ ist keine gültige Zahl für das Feld „Nummer“.", 7},
        {"NR", "35", "", 35},
        {"RINGE", "3a5b", "„3a5b“ ist keine gültige Zahl für das Feld „Ringe“.", 350.5},
        {"RINGE", "371,55", "„371,55“ ist keine gültige Zahl für das Feld „Ringe“.", 350.5},
        {"RINGE", "371,5", "", 371.5},
        {"TAG", "31.02.2020", "„31.02.2020“ ist kein gültiges Datum für das Feld „Tag“.", QDate(2001, 2, 3)},
        {"BEGINN", "4.10.25 25:00", "„4.10.25 25:00“ ist kein gültiges Datum für das Feld „Beginn“.",
         QDateTime(QDate(2001, 2, 3), QTime(18, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.typed);
        const QString column = QString::fromLatin1(c.column);
        // Cleared per case, so texts() holds only this case's messages.
        user.clear();
        q->edit();
        goToCell(column);
        // Captured before typing, to show that a refusal leaves the row's value untouched.
        const QVariant before = q->value(column);
        typeKeys(grid, QString::fromLatin1(c.typed));
        QLineEdit *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed)) << "no key is dropped";
        press(editor, Qt::Key_Return);
        // An empty refusal text marks a case that is taken: no message, and the posted value is
        // stored.
        if (!*c.refusal) {
            EXPECT_EQ(user.texts(), QStringList());
            q->post();
            EXPECT_EQ(stored(column), c.stored);
            continue;
        }
        EXPECT_EQ(user.texts(QStringLiteral("error")), QStringList{QString::fromUtf8(c.refusal)});
        // The cursor stays in the cell, the text there for correction; the row keeps its value.
        ASSERT_EQ(openEditor(), editor);
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed));
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(grid->currentIndex().column(), q->columnIndex(column));
        EXPECT_EQ(q->value(column), before);
        // A post asked for afterwards is refused the same way and stores nothing.
        QCoreApplication::processEvents();
        user.clear();
        // commitEdit, as a post would call it, shows the same refusal again and throws
        // SilentAbort. The query stays in Edit.
        EXPECT_THROW(grid->commitEdit(), SilentAbort);
        EXPECT_EQ(user.texts(QStringLiteral("error")), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(q->state(), EditableQuery::State::Edit);
        // Escape gives up what was typed; the row is stored as it was.
        press(editor, Qt::Key_Escape);
        EXPECT_EQ(openEditor(), nullptr);
        q->post();
        EXPECT_EQ(stored(column), c.stored);
    }
}

TEST_F(TypedInput, ARefusedCellKeepsTheCursorWhenAnotherCellIsClicked)
{
    q->edit();
    goToCell(QStringLiteral("NR"));
    typeKeys(grid, QStringLiteral("4x"));
    QLineEdit *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const QRect other = grid->visualRect(q->index(q->currentRow(), q->columnIndex(QStringLiteral("NAME"))));
    // Clicking another cell while NR holds "4x" must refuse once, keep the current column at NR
    // and keep the same editor open.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(user.texts(QStringLiteral("error")), QStringList{QStringLiteral("„4x“ ist keine gültige Zahl für das Feld „Nummer“.")});
    EXPECT_EQ(grid->currentIndex().column(), q->columnIndex(QStringLiteral("NR")));
    ASSERT_EQ(openEditor(), editor);
    // Corrected, the value is taken and the cursor moves on.
    editor->selectAll();
    typeKeys(editor, QStringLiteral("4"));
    press(editor, Qt::Key_Tab);
    EXPECT_EQ(q->value(QStringLiteral("NR")).toInt(), 4);
    // Still one error: the corrected value adds none.
    EXPECT_EQ(user.texts(QStringLiteral("error")).size(), 1);
    q->post();
    EXPECT_EQ(stored(QStringLiteral("NR")).toInt(), 4);
}

TEST_F(TypedInput, FieldsOfColumnsNeverTypedIntoTakeNoFocus)
{
    // A read-only column's edit takes no focus while editing; TAG, which is not read-only, keeps
    // StrongFocus.
    q->setColumnReadOnly(QStringLiteral("NAME"), true);
    q->edit();
    EXPECT_EQ(edit(QStringLiteral("NAME"))->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(edit(QStringLiteral("TAG"))->focusPolicy(), Qt::StrongFocus);
    // Tab passes the read-only field by: from the last date field back to the grid.
    edit(QStringLiteral("BEGINN"))->setFocus();
    QTest::keyClick(edit(QStringLiteral("BEGINN")), Qt::Key_Tab);
    EXPECT_FALSE(edit(QStringLiteral("NAME"))->hasFocus());
    // cancel leaves edit mode, so search mode starts from a browsing query.
    q->cancel();
    // Search criteria can be typed into every field.
    q->enterSearch();
    EXPECT_EQ(edit(QStringLiteral("NAME"))->focusPolicy(), Qt::StrongFocus);
}
