// The windows of the catalogue on an X desktop, as a user meets them there: windows opened over a
// maximised one, the keys after a menu closed with Escape, the context menus of the grids and a
// new row typed from the keyboard.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "CheckModule.h"
#include "DbGrid.h"
#include "ErgebnisMeldung.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "LeagueData.h"
#include "Query.h"
#include "TestNames.h"
#include "ImportMeldungen.h"
#include "ListBase.h"
#include "Main1.h"
#include "WidgetDriver.h"
#include "WindowArea.h"
#include "WindowCatalogue.h"
#include "XKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Drive;

// Readable texts in the failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

#define PRESS(key, modifiers)                                                                                              \
    do {                                                                                                                   \
        QString reason_;                                                                                                   \
        EXPECT_TRUE(XKeys::Press(key, modifiers, &reason_)) << reason_.toStdString();                                      \
    } while (false)

QString Title(QMdiSubWindow *sub)
{
    return sub && sub->widget() ? sub->widget()->windowTitle() : QString();
}

QMdiSubWindow *Open(TfrMain1 &main, const char *action)
{
    main.action(QString::fromLatin1(action))->trigger();
    Settle();
    return main.mdiArea->activeSubWindow();
}

void CloseAll(TfrMain1 &main)
{
    main.action(QStringLiteral("acAlleFensterSchliessen"))->trigger();
    Settle();
}

// The screen as the X server shows it within the widget.
QImage OnScreen(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of pixels in which the two pictures differ.
double Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace

// The program's main window on a small season, logged in.
class DesktopWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        started = StartWithSmallSeason(app);
        ASSERT_TRUE(started);
    }

    AppFixture app;
    std::unique_ptr<TfrMain1> started;
};

// A window opened while another child window is maximised opens maximised, the main window's
// title names it, and the screen shows it alone: what it shows stays the same when everything is
// drawn anew.
TEST_F(DesktopWindows, AWindowOpenedOverAMaximisedOneOpensMaximised)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Activate(&main);

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child)
            continue;
        QMdiSubWindow *below = Open(main, shot.name == QLatin1String("Vereine") ? "acGaue" : "acVereine");
        ASSERT_NE(below, nullptr);
        below->showMaximized();
        Settle();
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            auto *sub = qobject_cast<QMdiSubWindow *>(window);
            ASSERT_NE(sub, nullptr);
            // Whatever the window's opening left to the event loop has run, as for a user.
            QTest::qWait(200);
            EXPECT_TRUE(sub->isMaximized());
            EXPECT_EQ(sub->geometry(), main.mdiArea->viewport()->rect());
            EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("[") + Title(sub) + QStringLiteral("]")))
                << main.windowTitle().toStdString();
            const QImage shown = OnScreen(main.mdiArea->viewport());
            main.repaint();
            sub->repaint();
            for (QWidget *w : sub->findChildren<QWidget *>())
                if (w->isVisible())
                    w->repaint();
            QTest::qWait(100);
            EXPECT_LT(Difference(shown, OnScreen(main.mdiArea->viewport())), 0.01) << "something stale stayed drawn";
            checked << shot.name;
        });
        CloseAll(main);
    }
    for (const char *name : {"Gaue", "Disziplinen", "TerminDurchgaenge", "ErgebnisMeldung", "Pruefungsergebnis"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name;
}

// Shift+F10 and the menu key open a grid's context menu at its current cell, in every grid that
// has one.
TEST_F(DesktopWindows, TheMenuKeysOpenAGridsContextMenuAtItsCell)
{
    TfrMain1 &main = *started;
    main.showMaximized();

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            for (QAbstractItemView *grid : window->findChildren<QAbstractItemView *>()) {
                if (!grid->isVisible() || grid->contextMenuPolicy() != Qt::ActionsContextMenu || grid->actions().isEmpty())
                    continue;
                for (const QKeyCombination key : {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), QKeyCombination(Qt::Key_Menu)}) {
                    const QString where = shot.name + QLatin1Char('/') + grid->objectName() + QLatin1Char('/')
                        + QKeySequence(key).toString();
                    SCOPED_TRACE(where.toStdString());
                    Activate(window->window());
                    grid->setFocus(Qt::TabFocusReason);
                    if (grid->model() && grid->model()->rowCount() > 0)
                        grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 1));
                    Settle();
                    QRect cell = grid->visualRect(grid->currentIndex());
                    cell.moveTopLeft(grid->viewport()->mapToGlobal(cell.topLeft()));
                    // The menu waits for the user; it is looked at and closed meanwhile.
                    QList<QAction *> offered;
                    QPoint menuAt;
                    QTimer look;
                    QObject::connect(&look, &QTimer::timeout, &look, [&] {
                        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                            offered = menu->actions();
                            menuAt = menu->pos();
                            menu->close();
                        }
                    });
                    look.start(30);
                    PRESS(key.key(), key.keyboardModifiers());
                    (void)QTest::qWaitFor([&] { return !offered.isEmpty(); }, 2000);
                    look.stop();
                    EXPECT_EQ(offered, grid->actions()) << "no context menu";
                    if (!offered.isEmpty() && grid->currentIndex().isValid()) {
                        EXPECT_TRUE(cell.adjusted(-2, -2, 2, 2).contains(menuAt))
                            << "at " << menuAt.x() << "," << menuAt.y() << ", the cell at " << cell.x() << "," << cell.y();
                    }
                    checked << where;
                }
            }
        });
    }
    EXPECT_TRUE(std::any_of(checked.cbegin(), checked.cend(), [](const QString &w) { return w.startsWith(QLatin1String("AuswertungSchuetze/")); }))
        << checked.join(QLatin1Char(' ')).toStdString();
}

// "+" (the "Einfügen" button) in a list window puts the keyboard in the first field of the new
// row's detail view, whatever field had it before: the keys typed next land there.
TEST_F(DesktopWindows, ANewRowIsTypedFromItsFirstField)
{
    TfrMain1 &main = *started;

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            auto *list = qobject_cast<TfrListBase *>(qobject_cast<QMdiSubWindow *>(window) ? static_cast<QMdiSubWindow *>(window)->widget() : window);
            if (!list || !list->acEinfuegen->isVisible() || !list->acEinfuegen->isEnabled() || !list->acAnsichtWechseln->isVisible()
                || list->qr1->state() != EditableQuery::State::Browse)
                return;
            SCOPED_TRACE(shot.name.toStdString());
            Activate(window->window());
            // The keyboard was in the last field of the detail view.
            Click(list->acAnsichtWechseln);
            QList<QLineEdit *> edits = list->gbDetail->findChildren<QLineEdit *>();
            if (!edits.isEmpty())
                edits.last()->setFocus(Qt::MouseFocusReason);
            Click(list->acEinfuegen);
            ASSERT_EQ(list->qr1->state(), EditableQuery::State::Insert);
            ASSERT_FALSE(list->gridVisible()) << "the new row is typed in the detail view";
            // The field of the detail view that stands first (top, then left) and that the new row
            // lets the user write: an edit or a choice.
            QWidget *page = list->views->currentWidget();
            QWidget *first = nullptr;
            const auto place = [page](QWidget *w) { return w->mapTo(page, QPoint(0, 0)); };
            for (QWidget *w : page->findChildren<QWidget *>()) {
                auto *edit = qobject_cast<QLineEdit *>(w);
                if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || !(edit || qobject_cast<QComboBox *>(w))
                    || (edit && edit->isReadOnly()))
                    continue;
                if (edit && qobject_cast<QComboBox *>(w->parentWidget()))
                    continue; // the text of a choice
                const QPoint at = place(w);
                if (!first || at.y() < place(first).y() - 4 || (std::abs(at.y() - place(first).y()) <= 4 && at.x() < place(first).x()))
                    first = w;
            }
            if (!first) { // every column of the row is chosen by a picker
                Click(list->acVerwerfen);
                return;
            }
            auto *edit = qobject_cast<QLineEdit *>(first);
            QString reason;
            EXPECT_TRUE(XKeys::Type(QStringLiteral("7"), &reason)) << reason.toStdString();
            QWidget *focus = QApplication::focusWidget();
            EXPECT_EQ(focus, first) << (focus ? focus->metaObject()->className() + std::string(" ") + focus->objectName().toStdString() : "none")
                                    << " instead of " << first->objectName().toStdString();
            if (edit) {
                EXPECT_TRUE(edit->text().startsWith(QLatin1Char('7'))) << edit->text().toStdString();
            }
            Click(list->acVerwerfen);
            checked << shot.name;
        });
    }
    for (const char *name : {"Gaue", "Disziplinen", "Vereine", "Paesse", "Saisonen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Alt with a menu title's letter, then Escape: the menu closes and the keys go to the window's
// own controls again (no menu title holds them unseen), also after a second Escape; the window's
// close key then closes it.
TEST_F(DesktopWindows, EscapeFromAMenuGivesTheKeysBackToTheWindow)
{
    TfrMain1 &main = *started;
    main.showMaximized();

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            QWidget *inner = qobject_cast<QMdiSubWindow *>(window) ? static_cast<QMdiSubWindow *>(window)->widget() : window;
            QMenuBar *bar = nullptr;
            for (QMenuBar *b : inner->findChildren<QMenuBar *>())
                if (b->isVisible() && b->window() == window->window() && (b->parentWidget() == inner || b->parentWidget() == window))
                    bar = b;
            if (!bar || window == &main)
                return;
            SCOPED_TRACE(shot.name.toStdString());
            Activate(window->window());
            if (auto *sub = qobject_cast<QMdiSubWindow *>(window))
                main.mdiArea->setActiveSubWindow(sub);
            QWidget *control = nullptr;
            for (QWidget *w : inner->findChildren<QWidget *>())
                if (!control && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar *>(w))
                    control = w;
            ASSERT_NE(control, nullptr);
            control->setFocus(Qt::TabFocusReason);
            Settle();
            const auto keysInWindow = [&] {
                QWidget *focus = QApplication::focusWidget();
                return !QApplication::activePopupWidget() && focus && inner->isAncestorOf(focus) && !qobject_cast<QMenuBar *>(focus);
            };
            QAction *title = nullptr;
            for (QAction *a : bar->actions())
                if (!title && a->isVisible() && a->menu() && !QKeySequence::mnemonic(a->text()).isEmpty())
                    title = a;
            ASSERT_NE(title, nullptr);
            const QKeySequence alt = QKeySequence::mnemonic(title->text());
            const QPointer<QWidget> open(window);
            const auto closed = [&open] { return !open || !open->isVisible(); };
            for (int escapes : {1, 2}) {
                PRESS(alt[0].key(), alt[0].keyboardModifiers());
                EXPECT_EQ(QApplication::activePopupWidget(), title->menu()) << "Alt opened no menu";
                for (int i = 0; i < escapes; ++i)
                    PRESS(Qt::Key_Escape, Qt::NoModifier);
                (void)QTest::qWaitFor([&] { return keysInWindow() || closed(); }, 1000);
                // The second Escape is the window's own key where it has one: it leaves the window.
                if (escapes == 2 && closed()) {
                    checked << shot.name;
                    return;
                }
                EXPECT_TRUE(keysInWindow()) << escapes << " Escape: the keys are in "
                                            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            }
            PRESS(Qt::Key_W, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(closed()) << "the window's close key did not act";
            checked << shot.name;
        });
    }
    for (const char *name : {"Gaue", "ErgebnisMeldung", "AuswertungSchuetze", "Pruefungsergebnis", "ImportMeldungen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Every window of its own opens with its frame, the title bar the window manager adds included,
// on the screen: a title bar above the screen's edge could not be taken to move the window.
TEST_F(DesktopWindows, EveryWindowOfItsOwnOpensWithItsFrameOnTheScreen)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Settle();

    QStringList checked;
    // The pool as the main window opens it, besides the windows of the catalogue.
    WindowShot pool{QStringLiteral("ImportMeldungen_Menu"), false, [](TfrMain1 &main, const std::function<void(QWidget *)> &visit) {
                        AppFixture::whenModal<TfrImportMeldungen>([visit](TfrImportMeldungen *window) {
                            visit(window);
                            window->close();
                        });
                        main.action(QStringLiteral("acImportMLDs"))->trigger();
                        Settle();
                    }};
    std::vector<WindowShot> shots = WindowCatalogue();
    shots.push_back(pool);
    for (const WindowShot &shot : shots) {
        if (shot.child)
            continue;
        shot.show(main, [&](QWidget *window) {
            if (window == &main || !window->isWindow())
                return;
            SCOPED_TRACE(shot.name.toStdString());
            // The window manager has framed it once the frame reaches above the window; what the
            // program does about the frame it then sees has run too. (The platform window's frame:
            // the widget's copy of it may be left from before the frame came.)
            QWindow *handle = window->windowHandle();
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([handle] { return handle->frameMargins().top() > 0; }, 3000)) << "no frame";
            // The program moves a frame it finds off the screen; on a loaded machine the window
            // manager takes its time to follow.
            const QRect screen = window->screen()->geometry();
            QTest::qWaitFor([&] { return screen.contains(handle->frameGeometry()); }, 5000);
            const QRect frame = handle->frameGeometry();
            EXPECT_TRUE(screen.contains(frame))
                << "frame at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            checked << shot.name;
        });
    }
    for (const char *name : {"ImportMeldungen", "ImportMeldungen_Menu", "Nachrichten", "SelectGau", "AuswahlMindeststarts", "ReportPreview"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Closing a window activates the window that was active before it (the one that opened it), not
// the one created before it nor the one below it.
TEST_F(DesktopWindows, ClosingAWindowActivatesTheOneActiveBeforeIt)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Activate(&main);
    const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);

    // The check list the result entry opens.
    CloseAll(main);
    Open(main, "acVereine");
    QMdiSubWindow *entry = Open(main, "acErgebnisMeldung");
    auto *meldung = entry ? qobject_cast<TfrErgebnisMeldung *>(entry->widget()) : nullptr;
    ASSERT_NE(meldung, nullptr);
    Click(meldung->acPruefung);
    QMdiSubWindow *list = main.mdiArea->activeSubWindow();
    ASSERT_NE(list, entry) << "the check opened no list";
    PRESS(Qt::Key_F4, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(main.mdiArea->activeSubWindow(), entry) << Title(main.mdiArea->activeSubWindow()).toStdString();
    CloseAll(main);

    // Every child window, opened from "Vereine" while "Gaue", created later, stands behind it.
    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child || shot.name == QLatin1String("Vereine") || shot.name == QLatin1String("Gaue"))
            continue;
        QMdiSubWindow *clubs = Open(main, "acVereine");
        Open(main, "acGaue");
        main.mdiArea->setActiveSubWindow(clubs);
        Settle();
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            auto *sub = qobject_cast<QMdiSubWindow *>(window);
            ASSERT_NE(sub, nullptr);
            // The check list closes the result entry's check first; its opener stays open.
            QMdiSubWindow *before = shot.name == QLatin1String("Pruefungsergebnis") ? nullptr : clubs;
            if (!before)
                for (QMdiSubWindow *other : main.mdiArea->subWindowList())
                    if (Title(other) == QLatin1String("ErgebnisMeldung"))
                        before = other;
            Activate(&main);
            main.mdiArea->setActiveSubWindow(sub);
            const QPointer<QMdiSubWindow> open(sub);
            PRESS(Qt::Key_F4, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(!open || !open->isVisible()) << "Ctrl+F4 did not close it";
            EXPECT_EQ(main.mdiArea->activeSubWindow(), before) << Title(main.mdiArea->activeSubWindow()).toStdString();
            checked << shot.name;
        });
        CloseAll(main);
    }
    for (const char *name : {"Disziplinen", "ErgebnisMeldung", "Pruefungsergebnis", "Ligen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// ---------------------------------------------------------------- a row typed into a grid

namespace {

// Rows to type into where the small season has too few: two shooter rows a side in the report
// of the first match (the result entry shows it at once) and two blocked passes.
void SeedRowsToType()
{
    LeagueData data(dmH->coTNLX);
    const QVariantMap match = data.rows(QStringLiteral(
        "SELECT FIRST 1 W.WETTKAMPF_ID, MH.VEREIN_ID AS HEIM, MG.VEREIN_ID AS GAST FROM WETTKAMPF W "
        "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
        "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
        "WHERE W.DURCHGANGNR = 1 ORDER BY W.WETTKAMPF_ID")).value(0);
    ASSERT_FALSE(match.isEmpty());
    const int header = data.header(match.value(QStringLiteral("WETTKAMPF_ID")).toInt());
    int passNr = 12101;
    for (const char side : {'H', 'G'}) {
        const int club = match.value(side == 'H' ? QStringLiteral("HEIM") : QStringLiteral("GAST")).toInt();
        for (int i = 0; i < 2; ++i)
            data.start(header, data.pass(passNr++, club, QStringLiteral("Zweig"), QStringLiteral("Anna")), side, 350 + i);
    }
    data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (91, 12001, 'Doppelpass')"));
    data.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (92, 12002, 'Verloren')"));
}

QWidget *Inner(QWidget *window)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(window);
    return sub ? sub->widget() : window;
}

QLineEdit *OpenCell(const DbGrid *grid)
{
    for (auto *editor : grid->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// A cell typed into: its grid, its column and row key, and what the database holds there.
struct TypedCell {
    DbGrid *grid = nullptr;
    int column = -1;
    QVariant key;
    QVariant stored;
    QString where; // window/grid/column
    QString sql;   // reads the cell from the database by the key :K

    EditableQuery *query() const { return grid->query(); }
    // What the database holds in the cell (also once the window is gone).
    QVariant storedNow() const
    {
        Query read(dmH->coTNLX, sql);
        read.setParam(QStringLiteral("K"), key);
        read.open();
        return read.next() ? read.value(0) : QVariant(QStringLiteral("(no row)"));
    }
};

// F2 on the first row of the window's first grid that lets a row be edited by it (with at least
// `rows` rows), the cursor in the row's first column that takes typed digits, "7" typed there:
// the cell stays open. No grid when the window has none.
TypedCell TypeIntoAGrid(const QString &name, QWidget *window, int rows)
{
    QWidget *inner = Inner(window);
    for (DbGrid *grid : inner->findChildren<DbGrid *>()) {
        EditableQuery *q = grid->query();
        if (!grid->isVisible() || !q || q->state() != EditableQuery::State::Browse || q->rowCount() < rows
            || q->keyColumnName().isEmpty())
            continue;
        Activate(window->window());
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(q->index(0, grid->edgeColumn(true)));
        Settle();
        QString reason;
        EXPECT_TRUE(XKeys::Press(Qt::Key_F2, Qt::NoModifier, &reason)) << reason.toStdString();
        if (!q->isEditing())
            continue;
        int column = -1;
        const QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count() && column < 0; ++visual) {
            const int logical = header->logicalIndex(visual);
            const QModelIndex cell = q->index(q->currentRow(), logical);
            const QMetaType::Type type = q->column(logical).type;
            const bool digits = EditableQuery::isIntegerType(type) || EditableQuery::isFloatType(type)
                || (type == QMetaType::QString && q->column(logical).length != 0);
            if (!grid->isColumnHidden(logical) && (q->flags(cell) & Qt::ItemIsEditable) && digits
                && dynamic_cast<FieldDelegate *>(grid->itemDelegateForIndex(cell)))
                column = logical;
        }
        if (column < 0) {
            RunGuarded([q] { q->cancel(); });
            continue;
        }
        TypedCell typed{grid, column, q->rowKey(q->currentRow()), QVariant(), QString(),
                        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K").arg(q->column(column).name, q->baseTable(), q->keyColumnName())};
        typed.stored = typed.storedNow();
        typed.where = name + QLatin1Char('/') + grid->objectName() + QLatin1Char('/') + q->column(column).name;
        grid->setCurrentIndex(q->index(q->currentRow(), column));
        if (!OpenCell(grid)) {
            EXPECT_TRUE(XKeys::Press(Qt::Key_F2, Qt::NoModifier, &reason)) << reason.toStdString();
        }
        EXPECT_TRUE(XKeys::Type(QStringLiteral("7"), &reason)) << reason.toStdString();
        if (!OpenCell(grid) || OpenCell(grid)->text() != QLatin1String("7")) {
            ADD_FAILURE() << typed.where.toStdString() << ": no cell took the 7";
            RunGuarded([q] { q->cancel(); });
            continue;
        }
        return typed;
    }
    return {};
}

// The cell is open again with what was typed, and the keys are in it.
bool CellOpenWith(const TypedCell &typed, const QString &text)
{
    return QTest::qWaitFor([&] {
        const QLineEdit *cell = OpenCell(typed.grid);
        return cell && cell->hasFocus() && cell->text() == text
            && typed.grid->currentIndex() == typed.query()->index(typed.query()->currentRow(), typed.column);
    }, 3000);
}

void GiveUp(const TypedCell &typed)
{
    if (typed.grid && typed.query()->isEditing()) {
        typed.grid->discardEdit();
        RunGuarded([&] { typed.query()->cancel(); });
    }
}

// The windows with a grid a row is typed into, and those of them with two rows or more.
const char *const kTypedWindows[] = {"Gaue", "Disziplinen", "Vereine", "Paesse", "GesperrtePaesse", "Saisonen", "ErgebnisMeldung"};
const char *const kLeftWindows[] = {"Vereine", "Paesse", "GesperrtePaesse", "ErgebnisMeldung"};

} // namespace

// Every grid of the catalogue leaves a row by the shared rule. A row the window refuses to store
// keeps the cursor, the highlight, the edit and the typed text when Down is pressed, and the
// keys go on in its cell; a row nothing was changed in is left for the next one.
TEST_F(DesktopWindows, EveryGridKeepsARowItRefusesWhenDownLeavesIt)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    ASSERT_NO_FATAL_FAILURE(SeedRowsToType());
    const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);
    const QString refused = QStringLiteral("Abgelehnt");

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child)
            continue;
        shot.show(main, [&](QWidget *window) {
            const TypedCell typed = TypeIntoAGrid(shot.name, window, 2);
            if (!typed.grid)
                return;
            SCOPED_TRACE(typed.where.toStdString());
            EditableQuery *q = typed.query();
            const auto rule = q->beforePost;
            q->beforePost = [&refused](EditableQuery &) {
                Ui().information(refused);
                throw SilentAbort();
            };
            app.user.clear();
            PRESS(Qt::Key_Down, Qt::NoModifier);
            EXPECT_EQ(app.user.texts(), QStringList{refused});
            EXPECT_TRUE(q->isEditing());
            EXPECT_EQ(q->rowKey(q->currentRow()), typed.key);
            EXPECT_EQ(typed.grid->currentIndex().row(), q->currentRow());
            for (const QModelIndex &highlighted : typed.grid->selectionModel()->selectedIndexes())
                EXPECT_EQ(highlighted.row(), q->currentRow()) << "another row is highlighted";
            EXPECT_EQ(q->value(q->column(typed.column).name).toString(), QStringLiteral("7"));
            EXPECT_EQ(typed.storedNow(), typed.stored);
            EXPECT_TRUE(CellOpenWith(typed, QStringLiteral("7")));
            QString reason;
            EXPECT_TRUE(XKeys::Type(QStringLiteral("8"), &reason)) << reason.toStdString();
            EXPECT_TRUE(CellOpenWith(typed, QStringLiteral("78")));
            q->beforePost = rule;
            GiveUp(typed);

            // F2 and Down without a change: the next row.
            PRESS(Qt::Key_F2, Qt::NoModifier);
            EXPECT_TRUE(q->isEditing());
            const QVariant next = q->rowKey(q->currentRow() + 1);
            PRESS(Qt::Key_Down, Qt::NoModifier);
            EXPECT_FALSE(q->isEditing()) << app.user.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(q->rowKey(q->currentRow()), next);
            EXPECT_EQ(typed.grid->currentIndex().row(), q->currentRow());
            EXPECT_EQ(typed.storedNow(), typed.stored);
            GiveUp(typed);
            checked << shot.name;
        });
    }
    for (const char *name : kLeftWindows)
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

namespace {
enum class Way { CtrlW, CtrlF4, F9, AltF4, AlleFensterSchliessen, CloseButton };
struct CloseWay {
    const char *name;
    Way way;
};
void PrintTo(const CloseWay &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace

// Every window of the catalogue with a grid, closed while "7" stands typed in an open cell: the
// discard question comes each time. "Nein" keeps the window, the row in edit and the 7 in its
// open cell; "Ja" closes it and the database keeps what it held.
class ClosingWithATypedCell : public DesktopWindows, public ::testing::WithParamInterface<CloseWay>
{
};

TEST_P(ClosingWithATypedCell, AsksAndKeepsTheTextOrTheStoredValue)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    ASSERT_NO_FATAL_FAILURE(SeedRowsToType());
    const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);
    const Way way = GetParam().way;
    const auto close = [&](QWidget *window) {
        switch (way) {
        case Way::CtrlW: PRESS(Qt::Key_W, Qt::ControlModifier); break;
        case Way::CtrlF4: PRESS(Qt::Key_F4, Qt::ControlModifier); break;
        case Way::F9: PRESS(Qt::Key_F9, Qt::NoModifier); break;
        case Way::AltF4: {
            // The window manager closes the main window: the question comes once its request is in.
            QString reason;
            EXPECT_TRUE(XKeys::PressForTheDesktop(Qt::Key_F4, Qt::AltModifier, &reason)) << reason.toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !app.user.texts(QStringLiteral("question")).isEmpty() || !main.isVisible(); },
                                        5000));
            break;
        }
        case Way::AlleFensterSchliessen: PRESS(Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier); break;
        case Way::CloseButton: ClickCloseButton(static_cast<QMdiSubWindow *>(window)); break;
        }
        Settle();
    };

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child)
            continue;
        shot.show(main, [&](QWidget *window) {
            const TypedCell typed = TypeIntoAGrid(shot.name, window, 1);
            if (!typed.grid)
                return;
            SCOPED_TRACE(typed.where.toStdString());
            const QPointer<QWidget> open(window);
            app.user.clear();
            app.user.questionAnswers = {false};
            close(window);
            EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
            ASSERT_TRUE(open && open->isVisible()) << "Nein closed it";
            EXPECT_TRUE(main.isVisible());
            EXPECT_TRUE(typed.query()->isEditing());
            EXPECT_EQ(typed.query()->value(typed.query()->column(typed.column).name).toString(), QStringLiteral("7"));
            EXPECT_TRUE(CellOpenWith(typed, QStringLiteral("7"))) << "the keys are not back in the cell";

            app.user.clear();
            app.user.questionAnswers = {true};
            if (way == Way::F9)
                AnswerLogin(QStringLiteral("zuna"));
            close(window);
            EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrBaseChild::kDiscardQuestion});
            EXPECT_TRUE(!open || !open->isVisible()) << "Ja kept it open";
            EXPECT_EQ(typed.storedNow(), typed.stored);
            if (way == Way::AltF4) {
                EXPECT_FALSE(main.isVisible()) << "Alt+F4 ended the program";
                main.showMaximized();
                Activate(&main);
                // Mapped anew, the window has the keyboard once the window manager gave it.
                EXPECT_TRUE(QTest::qWaitForWindowActive(&main, 10000));
            }
            checked << shot.name;
        });
    }
    for (const char *name : kTypedWindows)
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

const CloseWay kCloseWays[] = {{"Ctrl+W", Way::CtrlW},
                                {"Ctrl+F4", Way::CtrlF4},
                                {"F9", Way::F9},
                                {"Alt+F4 on the main window", Way::AltF4},
                                {"Alle Fenster schliessen", Way::AlleFensterSchliessen},
                                {"the close button", Way::CloseButton}};
INSTANTIATE_TEST_SUITE_P(EveryWay, ClosingWithATypedCell, ::testing::ValuesIn(kCloseWays), CaseName);

// F2, "7" typed into a cell, then a menu opened by Alt with a letter (the window's own menu and
// the main window's) or by F10 and closed with Escape: the keys come back to the cell, which
// still holds the 7, and what is typed next follows it.
TEST_F(DesktopWindows, AMenuClosedWithEscapeGivesTheKeysBackToTheOpenCell)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    ASSERT_NO_FATAL_FAILURE(SeedRowsToType());
    const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child)
            continue;
        shot.show(main, [&](QWidget *window) {
            const TypedCell typed = TypeIntoAGrid(shot.name, window, 1);
            if (!typed.grid)
                return;
            SCOPED_TRACE(typed.where.toStdString());
            QList<QKeyCombination> menuKeys;
            for (QMenuBar *bar : {qobject_cast<QMainWindow *>(Inner(window))->menuBar(), main.menuBar()})
                for (QAction *title : bar->actions())
                    if (title->menu() && !QKeySequence::mnemonic(title->text()).isEmpty()) {
                        menuKeys << QKeySequence::mnemonic(title->text())[0];
                        break;
                    }
            menuKeys << QKeyCombination(Qt::Key_F10);
            QString text = QStringLiteral("7");
            for (const QKeyCombination key : menuKeys) {
                SCOPED_TRACE(QKeySequence(key).toString().toStdString());
                PRESS(key.key(), key.keyboardModifiers());
                EXPECT_NE(qobject_cast<QMenu *>(QApplication::activePopupWidget()), nullptr) << "no menu opened";
                PRESS(Qt::Key_Escape, Qt::NoModifier);
                EXPECT_TRUE(CellOpenWith(typed, text)) << "the keys are not back in the cell";
                const QString digit = QString::number(menuKeys.indexOf(key) + 1);
                QString reason;
                EXPECT_TRUE(XKeys::Type(digit, &reason)) << reason.toStdString();
                text += digit;
                EXPECT_TRUE(CellOpenWith(typed, text));
                EXPECT_TRUE(typed.query()->isEditing());
            }
            GiveUp(typed);
            checked << shot.name;
        });
    }
    for (const char *name : kTypedWindows)
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}
