// The list windows of the whole catalogue as a user meets them: every view their actions show
// holds fields and leads back to the grid, and every search field takes a text as long as its
// field (and a longer one) without a database error.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "DbControls.h"
#include "GuardedConnect.h"
#include "ListBase.h"
#include "Main1.h"
#include "WidgetDriver.h"
#include "WindowCatalogue.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace Drive;

namespace {

// An action the user can reach: a visible button shows it, or a menu of the menu bar holds it.
bool Reachable(const QAction *action, int depth = 0)
{
    // Stops after four levels of menus, so the climb through menu actions always ends, and a
    // hidden action counts as unreachable however it is shown.
    if (!action || !action->isVisible() || depth > 4)
        return false;
    // The action counts if any widget it is associated with leads the user to it: a visible
    // button, a menu bar (its own visibility is not checked), or a menu whose own menu action is
    // reachable one level deeper.
    for (QObject *object : action->associatedObjects()) {
        if (auto *button = qobject_cast<QAbstractButton *>(object); button && button->isVisible())
            return true;
        if (qobject_cast<QMenuBar *>(object))
            return true;
        if (auto *menu = qobject_cast<QMenu *>(object); menu && Reachable(menu->menuAction(), depth + 1))
            return true;
    }
    return false;
}

// The tests click an action only when this holds, so each click goes to something the user could
// also press.
bool Usable(const QAction *action)
{
    return action->isEnabled() && Reachable(action);
}

// The fields a page shows, and the buttons beside them that fill a row (a picker's "auswählen").
QList<QWidget *> FieldsOn(QWidget *page)
{
    QList<QWidget *> fields;
    // Every visible descendant counts, nested ones too: line edits, combo boxes, plain text edits
    // and any kind of button, check boxes included.
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QPlainTextEdit *>(w);
        if (field && w->isVisible())
            fields << w;
    }
    return fields;
}

// A field the user can type or choose into.
bool Writable(QWidget *field)
{
    // A disabled control never takes input. A line edit must be writable and able to take the
    // focus, and a plain text edit must be writable. Any other enabled control, such as a combo
    // box or a button, counts as one the user can choose with.
    if (!field->isEnabled())
        return false;
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return !edit->isReadOnly() && edit->focusPolicy() != Qt::NoFocus;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        return !memo->isReadOnly();
    return true;
}

bool CellEditorOpen(DbGrid *grid)
{
    // A cell editor shows as a visible direct child of the grid's viewport, so any visible one
    // counts, whichever cell it edits.
    for (QWidget *child : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return true;
    return false;
}

// Closes whatever modal window an action of `window` opens (a picker it calls), so that no test
// waits on it.
class ModalCloser
{
public:
    explicit ModalCloser(QWidget *window)
    {
        // Polls every 50 ms while the closer lives; the window's own top-level window is spared,
        // even when it is the modal one.
        QObject::connect(&m_timer, &QTimer::timeout, [window] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window->window())
                modal->close();
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

QList<TfrListBase *> ListWindowsIn(QWidget *window)
{
    // The children never include the window itself, so prepending it adds no duplicate and puts it
    // first.
    QList<TfrListBase *> lists = window->findChildren<TfrListBase *>();
    if (auto *list = qobject_cast<TfrListBase *>(window))
        lists.prepend(list);
    return lists;
}

} // namespace

TEST(ListWindows, EveryViewOfEveryListWindowHoldsFieldsAndLeadsBackToTheGrid)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    // Without a started main window nothing can be shown, so the test stops here.
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;

    QStringList checked; // window/step of every view looked at
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            Activate(window->window());
            for (TfrListBase *w : ListWindowsIn(window)) {
                // True while a page other than the grid is the one shown.
                const auto detailShown = [w] { return !w->gridVisible(); };
                // The page shown besides the grid holds fields; with a row being typed, some take it.
                const auto expectFields = [&](const char *step) {
                    const QString where = shot.name + QLatin1Char('/') + QString::fromUtf8(step);
                    SCOPED_TRACE(where.toStdString());
                    const QList<QWidget *> fields = FieldsOn(w->views->currentWidget());
                    EXPECT_FALSE(fields.isEmpty()) << "a page without fields";
                    // Only a row being typed or searched needs a field that takes input; in
                    // browsing a page of read-only fields passes.
                    if (w->qr1->isEditing() || w->qr1->state() == EditableQuery::State::Search) {
                        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), Writable)) << "no field takes the row";
                    }
                    checked << where;
                };
                // Ends what the step began and finds the grid again with the window's own actions.
                const auto expectWayBack = [&](const char *step) {
                    SCOPED_TRACE((shot.name + QLatin1Char('/') + QString::fromUtf8(step)).toStdString());
                    // The edit or search is discarded only through an action the user could reach;
                    // otherwise the state check below fails and names the window.
                    if ((w->qr1->isEditing() || w->qr1->state() == EditableQuery::State::Search) && Usable(w->acVerwerfen))
                        Click(w->acVerwerfen);
                    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Browse);
                    // Switching the view once more must bring the grid back; without a usable
                    // switch the step fails at once.
                    if (detailShown()) {
                        ASSERT_TRUE(Usable(w->acAnsichtWechseln)) << "no way back to the grid";
                        Click(w->acAnsichtWechseln);
                    }
                    EXPECT_TRUE(w->gridVisible());
                };

                if (detailShown()) { // a picker opens on its search fields
                    expectFields("Auswahl");
                    expectWayBack("Auswahl");
                }
                // Switching away from the grid and back checks both directions of the one action.
                if (Usable(w->acAnsichtWechseln)) {
                    Click(w->acAnsichtWechseln);
                    if (detailShown())
                        expectFields("Ansicht wechseln");
                    expectWayBack("Ansicht wechseln");
                }
                if (Usable(w->acEinfuegen)) {
                    Click(w->acEinfuegen);
                    // A new row typed in the grid itself has no detail page, so an open cell
                    // editor stands in for the fields.
                    if (w->qr1->isEditing()) {
                        if (detailShown())
                            expectFields("Einfügen");
                        else
                            EXPECT_TRUE(CellEditorOpen(w->gr1)) << shot.name.toStdString() << ": a new row but nowhere to type it";
                    }
                    expectWayBack("Einfügen");
                }
                if (Usable(w->acSuchen)) {
                    Click(w->acSuchen);
                    expectFields("Suchen");
                    expectWayBack("Suchen");
                }
            }
        });
    }
    // Across every window and step, no error text reached the user.
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    // These views must have been reached, so that skipping every step cannot pass the test.
    for (const char *expected : {"Gaue/Einfügen", "Vereine/Suchen", "SelectVerein/Auswahl", "Paesse/Ansicht wechseln"})
        EXPECT_TRUE(checked.contains(QString::fromUtf8(expected))) << expected << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

TEST(ListWindows, EverySearchFieldTakesATextAsLongAsItsFieldAndLonger)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;

    QStringList searched; // window/column of every search field typed into
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            Activate(window->window());
            // Lives for the whole callback, so a picker that a search action opens is closed while
            // the fields are typed.
            const ModalCloser closer(window);
            QList<QAction *> searches;
            for (QAction *a : window->findChildren<QAction *>())
                if (a->text() == QStringLiteral("Suchen") && Usable(a))
                    searches << a;
            for (QAction *search : searches) {
                // The fields the action opens for criteria: text columns with a length of their own.
                Click(search);
                QList<DbEdit *> fields;
                for (DbEdit *edit : window->findChildren<DbEdit *>()) {
                    EditableQuery *q = edit->query();
                    const int i = q->columnIndex(edit->column());
                    // A column missing from the query gives a negative index and is skipped, as
                    // are non-text columns and those without a length.
                    if (q->state() == EditableQuery::State::Search && edit->isVisible() && i >= 0
                        && q->column(i).type == QMetaType::QString && q->column(i).length > 0)
                        fields << edit;
                }
                for (DbEdit *edit : fields) {
                    EditableQuery *q = edit->query();
                    const int n = q->column(q->columnIndex(edit->column())).length;
                    const QString where = shot.name + QLatin1Char('/') + edit->column();
                    QStringList texts;
                    auto *list = qobject_cast<TfrListBase *>(window);
                    const bool ownList = list && q == list->qr1;
                    // The 13-character pattern is repeated n/13+1 times, which is always at least
                    // n+1 characters. For n = 30 that is 39 characters, cut to 29, 30 and 31; for
                    // n = 1 the length 0 is skipped, leaving 1 and 2.
                    for (const int length : {n - 1, n, n + 1})
                        if (length > 0)
                            texts << QStringLiteral("2.10 Zz-9/abc").repeated(n / 13 + 1).left(length);
                    for (const QString &text : texts) {
                        SCOPED_TRACE((where + QStringLiteral(" <- ") + QString::number(text.size()) + QStringLiteral(" Zeichen")).toStdString());
                        // The previous Return ran the search and left search state, so each text
                        // opens it again.
                        if (q->state() != EditableQuery::State::Search)
                            Click(search);
                        ASSERT_EQ(q->state(), EditableQuery::State::Search);
                        ASSERT_TRUE(edit->isVisible());
                        app.user.clear();
                        // Select all and delete empties the field of any earlier text before the
                        // new one is typed.
                        QTest::mouseClick(edit, Qt::LeftButton);
                        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClick(edit, Qt::Key_Delete);
                        QTest::keyClicks(edit, text);
                        // Holds for the text one longer than the column too, so the field may not
                        // cut typing at the column's length.
                        EXPECT_EQ(edit->text(), text) << "every key is taken";
                        QTest::keyClick(edit, Qt::Key_Return);
                        Settle();
                        EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
                        EXPECT_NE(q->state(), EditableQuery::State::Search) << "the search ran";
                        // The grid and the row count are checked only for the list window's own
                        // query, not for one of another list inside the window.
                        if (ownList) {
                            EXPECT_TRUE(list->gridVisible());
                            // A text longer than the column can equal no stored value, so the
                            // search finds no row.
                            if (text.size() > n) {
                                EXPECT_EQ(q->rowCount(), 0) << "a text longer than the field is in no row";
                            }
                        }
                    }
                    searched << where;
                    // Back to all rows for the next field.
                    if (ownList && Usable(list->acSucheLeeren)) {
                        if (q->state() == EditableQuery::State::Search)
                            Click(list->acVerwerfen);
                        Click(list->acSucheLeeren);
                    }
                }
                // Leaves no query of the window searching or editing before the next search
                // action, or before the window is closed, with each cancel run through RunGuarded.
                for (EditableQuery *q : window->findChildren<EditableQuery *>())
                    if (q->state() == EditableQuery::State::Search || q->isEditing())
                        RunGuarded([q] { q->cancel(); });
            }
        });
    }
    // Each of these window and column pairs must have been typed into; a list that never reached
    // one of them fails here.
    for (const char *expected : {"SelectDisziplin/WETTKAMPFNR", "Disziplinen/DISZIPLIN", "Vereine/GAU", "Vereine/KURZNAME",
                                 "GesperrtePaesse/SPERRGRUND", "Paesse/NAMEN", "Ligen/KURZNAME", "Saisonen/BEZEICHNUNG"})
        EXPECT_TRUE(searched.contains(QString::fromUtf8(expected))) << expected << " in " << searched.join(QLatin1Char(' ')).toStdString();
}
