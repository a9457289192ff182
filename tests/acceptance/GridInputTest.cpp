// Every numeric cell of every grid of the program, typed into as a user types: letters are not
// dropped, the cell refuses the value naming the field and keeps the cursor. And every field of
// a column the user never types into lets Tab pass it by.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "AuswertungSchuetze.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "Main1.h"
#include "NumEdit.h"
#include "WindowCatalogue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

// Readable texts in the failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Keys typed one by one to whatever has the focus.
void TypeKeys(QWidget *start, const QString &text)
{
    // Each key goes to whatever has the focus at the moment it is sent, so once the first key
    // opens a cell editor, the rest reach that editor rather than the grid; `start` is only used
    // while nothing in the application has the focus.
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : start;
        QTest::keyClick(target, c.toLatin1());
    }
}

// Returns the first visible line edit among the viewport's children, which is the grid's open cell
// editor, or null when no editor is shown; hidden line edits are passed over.
QLineEdit *OpenEditor(DbGrid *grid)
{
    for (auto *editor : grid->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Only integer and floating-point columns count as numeric here; every other type is left to the
// other tests.
bool IsNumber(const EditableQuery::Column &c)
{
    return EditableQuery::isIntegerType(c.type) || EditableQuery::isFloatType(c.type);
}

// Puts the query on a row the user may type into, as "Bearbeiten" (or "Einfügen" on an empty
// list) does; false when the window refuses it.
bool StartEditing(EditableQuery *q)
{
    // A row already in edit state is kept as it is, so the columns after the first one in a grid
    // reuse the row that the first one opened.
    if (q->isEditing())
        return true;
    // Any state other than Browse, such as Search, is not changed and counts as refused.
    if (q->state() != EditableQuery::State::Browse)
        return false;
    RunGuarded([q] {
        // With rows, the current row is edited, after moving to the first row if none is current;
        // an empty list gets a new row instead.
        if (q->rowCount() > 0) {
            if (q->currentRow() < 0)
                q->first();
            q->edit();
        } else {
            q->insert();
        }
    });
    // The result is read back from the query, so a window that turns the edit or insert down gives
    // false.
    return q->isEditing();
}

// One result report with one row a side for the first match, so that the entry's rings and
// pass-number cells can be typed into.
void SeedReport()
{
    LeagueData data(dmH->coTNLX);
    // The match with the lowest id among those with DURCHGANGNR = 1; `value(0)` on an empty result
    // gives an empty map, which the next assertion catches.
    const QVariantMap match = data.rows(QStringLiteral(
        "SELECT FIRST 1 W.WETTKAMPF_ID, W.SAISON_ID, W.LIGAGRUPPE_ID, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, "
        "G.LIGEN_ID, W.WETTKAMPFTAG FROM WETTKAMPF W JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) "
        "WHERE W.DURCHGANGNR = 1 ORDER BY W.WETTKAMPF_ID")).value(0);
    // A fatal assertion here returns only from this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(match.isEmpty());
    // The header id is drawn from the generator first, so the same number can be inserted as the
    // header's key and used as the foreign key of both entry rows.
    const int header = data.value(QStringLiteral("SELECT GEN_ID(GEN_ERGEBNISMELDUNGHEADER_ID, 1) FROM RDB$DATABASE")).toInt();
    // The header starts with zero rings, penalties and points, every yes/no flag at 'N', and
    // ERFASSUNGSMETHODE 1.
    data.exec(QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, HEIM_MANNSCHAFT_ID, "
                             "GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, HEIM_RINGE, GAST_RINGE, "
                             "HEIM_STRAFPUNKTE, GAST_STRAFPUNKTE, HEIM_PUNKTE, GAST_PUNKTE, HEIM_NICHTANGETRETTEN, "
                             "GAST_NICHTANGETRETTEN, HEIM_DURCHSCHNITT, GAST_DURCHSCHNITT, GEPRUEFT, ERFASSUNGSMETHODE) "
                             "VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, 0, 0, 0, 0, 0, 0, 'N', 'N', 'N', 'N', 'N', 1)"),
              {header, match.value(QStringLiteral("SAISON_ID")), match.value(QStringLiteral("WETTKAMPF_ID")),
               match.value(QStringLiteral("HEIM_MANNSCHAFT_ID")), match.value(QStringLiteral("GAST_MANNSCHAFT_ID")),
               match.value(QStringLiteral("LIGEN_ID")), match.value(QStringLiteral("LIGAGRUPPE_ID")),
               match.value(QStringLiteral("WETTKAMPFTAG"))});
    // One entry row is written for each side of the match.
    for (const char *side : {"HEIM", "GAST"}) {
        // The first pass of the club that owns the side's team; `toInt` gives 0 when the club has
        // no pass.
        const int pass = data.value(QStringLiteral("SELECT FIRST 1 P.PASS_ID FROM PASS P JOIN MANNSCHAFTEN M "
                                                   "ON (M.VEREIN_ID = P.VEREIN_ID) WHERE M.MANNSCHAFT_ID = :P1"),
                                    {match.value(QStringLiteral("%1_MANNSCHAFT_ID").arg(QLatin1String(side)))}).toInt();
        const bool heim = QLatin1String(side) == QLatin1String("HEIM");
        // Each row gets 350 rings; the home row carries ERGEBNISTYP H and only the home team id,
        // and the guest row carries G and only the guest team id, with a null QVariant for the
        // other side.
        data.exec(QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, RINGE, AK, ST, MW, "
                                 "ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT) VALUES "
                                 "(GEN_ID(GEN_ERGEBNISMELDUNG_ID, 1), :P1, :P2, 350, 'N', 'J', 'J', :P3, :P4, :P5, 'N')"),
                  {header, pass, heim ? QStringLiteral("H") : QStringLiteral("G"),
                   heim ? match.value(QStringLiteral("HEIM_MANNSCHAFT_ID")) : QVariant(),
                   heim ? QVariant() : match.value(QStringLiteral("GAST_MANNSCHAFT_ID"))});
    }
}

} // namespace

// Walks every catalogued window and every visible, open grid in it; for each writable numeric
// column it types "3a5b" into the current row's cell, presses Enter, and checks that exactly one
// error naming the field is shown, the editor stays open and the value is unchanged.
TEST(GridInput, EveryNumericCellOfEveryGridRefusesLettersNamingTheField)
{
    AppFixture app;
    // A null result means the program could not be started with the small season.
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    ASSERT_NO_FATAL_FAILURE(SeedReport());

    QStringList typed;      // window/grid/column of every numeric cell typed into
    QStringList untyped;    // numeric columns a grid would take letters into
    // `show` opens the catalogued window and passes it to the lambda; all checks happen inside
    // that callback.
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            // The top-level window is activated so that the simulated keys reach its widgets.
            Activate(window->window());
            for (DbGrid *grid : window->findChildren<DbGrid *>()) {
                EditableQuery *q = grid->query();
                if (!q || !q->isOpen())
                    continue;
                // A grid on another page of a tab widget: that page is shown, as its tab does.
                for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
                    for (int page = 0; page < tabs->count(); ++page)
                        if (tabs->widget(page)->isAncestorOf(grid))
                            tabs->setCurrentIndex(page);
                // A grid that is still hidden after its tab page was selected is skipped.
                if (!grid->isVisible())
                    continue;
                // Hidden columns are counted too and are skipped one by one, so `col` stays a
                // query column index that is also valid for the grid.
                for (int col = 0; col < q->columnCountTotal(); ++col) {
                    const EditableQuery::Column &c = q->column(col);
                    if (grid->isColumnHidden(col) || !IsNumber(c) || !c.writable || c.readOnly)
                        continue;
                    const QString where = shot.name + QLatin1Char('/') + grid->objectName() + QLatin1Char('/') + c.name;
                    SCOPED_TRACE(where.toStdString());
                    // The column's own delegate takes precedence; only when it has none does the
                    // grid-wide delegate decide how the cell is edited.
                    QAbstractItemDelegate *delegate = grid->itemDelegateForColumn(col);
                    if (!delegate)
                        delegate = grid->itemDelegate();
                    if (dynamic_cast<ChoiceDelegate *>(delegate))
                        continue; // a fixed list of values: nothing is typed
                    // A numeric column with neither kind of delegate is recorded, and the
                    // empty-list check after the loop then fails with its window/grid/column.
                    if (!dynamic_cast<FieldDelegate *>(delegate)) {
                        untyped << where;
                        continue;
                    }
                    // Columns whose row cannot be put into edit state, or whose grid does not open
                    // an editor on a keypress, are skipped without being recorded.
                    if (!StartEditing(q) || (grid->editTriggers() & QAbstractItemView::AnyKeyPressed) == 0)
                        continue;
                    const QModelIndex cell = q->index(q->currentRow(), col);
                    // The value before typing, compared after the refused commit.
                    const QVariant before = q->value(c.name);
                    // The grid takes the focus and the cell becomes current first, so the first
                    // typed key opens the editor on exactly this cell.
                    grid->setFocus();
                    grid->scrollTo(cell);
                    grid->setCurrentIndex(cell);
                    // Messages are cleared per cell, so the comparison below sees only the ones
                    // caused by this cell.
                    app.user.clear();
                    TypeKeys(grid, QStringLiteral("3a5b"));
                    QLineEdit *editor = OpenEditor(grid);
                    ASSERT_NE(editor, nullptr);
                    EXPECT_EQ(editor->text(), QStringLiteral("3a5b")) << "no key is dropped";
                    QTest::keyClick(editor, Qt::Key_Return);
                    QCoreApplication::processEvents(); // the editor commits after its Enter
                    // Exactly one error is expected, built from the typed text and the field's
                    // caption, for example „3a5b“ followed by the caption of RINGE.
                    EXPECT_EQ(app.user.texts(QStringLiteral("error")),
                              QStringList{QStringLiteral("„3a5b“ ist keine gültige Zahl für das Feld „%1“.")
                                              .arg(q->fieldCaption(c.name))});
                    // Comparing pointers shows that it is the same editor still open, not a new
                    // one.
                    EXPECT_EQ(OpenEditor(grid), editor) << "the cursor stays in the cell";
                    EXPECT_EQ(q->value(c.name), before) << "the row keeps its value";
                    // Escape drops the refused text; processing events lets the editor close
                    // before the next column.
                    QTest::keyClick(editor, Qt::Key_Escape);
                    QCoreApplication::processEvents();
                    typed << where;
                }
                // The row left in edit state by the typed columns is cancelled, so no changes are
                // kept and the next window starts from Browse.
                if (q->isEditing())
                    RunGuarded([q] { q->cancel(); });
            }
        });
    }
    // Any numeric column that would accept letters makes this fail with its full
    // window/grid/column path.
    EXPECT_EQ(untyped, QStringList());
    // These cells must have been reached, so a loop that silently skipped them would also fail the
    // test.
    for (const char *expected : {"ErgebnisMeldung/grH/RINGE", "ErgebnisMeldung/grG/RINGE", "ErgebnisMeldung/grH/TEMP_PASSNR",
                                 "Gaue/gr1/GAUNR", "Vereine/gr1/VEREINSNR", "Paesse/gr1/PASSNR", "GesperrtePaesse/gr1/PASSNR",
                                 "Paarungsschluessel/gr2/HEIMSETZNR", "ImportMeldungen/grH_HMeldung/RINGE"})
        EXPECT_TRUE(typed.contains(QString::fromLatin1(expected))) << expected << " in " << typed.join(QLatin1Char(' ')).toStdString();
}

// Types three forms of date into every writable date or date-time grid cell and every such DbEdit
// field: a full date, a date with a two-digit year read as 1990, and a two-digit year read as 2025
// with a time.
TEST(GridInput, EveryDateCellAndFieldKeepsTheYearAsTyped)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    ASSERT_NO_FATAL_FAILURE(SeedReport());

    const struct {
        const char *typed;
        QDate date;
        QTime time; // kept by a column of date and time
    } cases[] = {
        {"12.03.1990", QDate(1990, 3, 12), QTime(0, 0)},
        {"1.5.90", QDate(1990, 5, 1), QTime(0, 0)},
        {"04.10.25 19:30", QDate(2025, 10, 4), QTime(19, 30)},
    };
    const auto isDate = [](const EditableQuery::Column &c) {
        return c.type == QMetaType::QDate || c.type == QMetaType::QDateTime;
    };
    // A date column is compared by its date alone; a date-time column must hold the typed date
    // with the case's time, midnight for the first two cases.
    const auto expectValue = [](const QVariant &value, const EditableQuery::Column &c, QDate date, QTime time) {
        if (c.type == QMetaType::QDate) {
            EXPECT_EQ(value.toDate(), date);
        } else {
            EXPECT_EQ(value.toDateTime(), QDateTime(date, time));
        }
    };
    QStringList typed; // window/grid/column or window/column of every date typed into
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            Activate(window->window());
            for (DbGrid *grid : window->findChildren<DbGrid *>()) {
                EditableQuery *q = grid->query();
                // Unlike the numeric test, no tab page is selected here, so grids on hidden pages
                // are skipped.
                if (!q || !q->isOpen() || !grid->isVisible())
                    continue;
                for (int col = 0; col < q->columnCountTotal(); ++col) {
                    const EditableQuery::Column &c = q->column(col);
                    if (grid->isColumnHidden(col) || !isDate(c) || !c.writable || c.readOnly)
                        continue;
                    const QString where = shot.name + QLatin1Char('/') + grid->objectName() + QLatin1Char('/') + c.name;
                    if (!StartEditing(q) || (grid->editTriggers() & QAbstractItemView::AnyKeyPressed) == 0)
                        continue;
                    // The cases are typed into the same cell one after another; each Enter
                    // commits, and the next typing replaces the committed value.
                    for (const auto &t : cases) {
                        SCOPED_TRACE((where + QStringLiteral(" <- ") + QLatin1String(t.typed)).toStdString());
                        const QModelIndex cell = q->index(q->currentRow(), col);
                        grid->setFocus();
                        grid->scrollTo(cell);
                        grid->setCurrentIndex(cell);
                        TypeKeys(grid, QString::fromLatin1(t.typed));
                        QLineEdit *editor = OpenEditor(grid);
                        ASSERT_NE(editor, nullptr);
                        EXPECT_EQ(editor->text(), QString::fromLatin1(t.typed));
                        QTest::keyClick(editor, Qt::Key_Return);
                        QCoreApplication::processEvents();
                        expectValue(q->value(c.name), c, t.date, t.time);
                        // The cell must show the date with four-digit year, e.g. "04.10.25 19:30"
                        // shows as starting with "04.10.2025".
                        EXPECT_TRUE(cell.data().toString().startsWith(t.date.toString(QStringLiteral("dd.MM.yyyy"))))
                            << cell.data().toString().toStdString();
                    }
                    typed << where;
                }
                if (q->isEditing())
                    RunGuarded([q] { q->cancel(); });
            }
            for (DbEdit *edit : window->findChildren<DbEdit *>()) {
                EditableQuery *q = edit->query();
                // -1 when the field's column is not part of its query; that field is skipped.
                const int col = q->columnIndex(edit->column());
                if (col < 0 || !edit->isVisible() || !isDate(q->column(col)) || !q->column(col).writable
                    || q->column(col).readOnly || !StartEditing(q))
                    continue;
                const QString where = shot.name + QLatin1Char('/') + edit->column();
                for (const auto &t : cases) {
                    SCOPED_TRACE((where + QStringLiteral(" <- ") + QLatin1String(t.typed)).toStdString());
                    // The click gives the field the focus, and Ctrl+A selects its old text so the
                    // typed keys replace it.
                    QTest::mouseClick(edit, Qt::LeftButton);
                    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(edit, QString::fromLatin1(t.typed));
                    EXPECT_EQ(edit->text(), QString::fromLatin1(t.typed)) << "nothing is expanded while typing";
                    // Tab leaves the field, which must commit the text and move the focus on.
                    QTest::keyClick(edit, Qt::Key_Tab);
                    EXPECT_FALSE(edit->hasFocus());
                    expectValue(q->value(edit->column()), q->column(col), t.date, t.time);
                    EXPECT_TRUE(edit->text().startsWith(t.date.toString(QStringLiteral("dd.MM.yyyy")))) << edit->text().toStdString();
                }
                typed << where;
                // Each field's changes are cancelled so the next field and window start from
                // Browse.
                RunGuarded([q] { q->cancel(); });
            }
        });
    }
    // No typed date, in any grid or field, may have produced an error message during the whole
    // run.
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    for (const char *expected : {"Paesse/gr1/GEBURTSDATUM", "ErgebnisMeldung/WETTKAMPFTAG", "ImportMeldungen/WETTKAMPFTAG"})
        EXPECT_TRUE(typed.contains(QString::fromLatin1(expected))) << expected << " in " << typed.join(QLatin1Char(' ')).toStdString();
}

// Every DbEdit bound to a column that is not writable or is read-only must have Qt::NoFocus, so
// Tab moves past it; fields of queries in Search state and fields whose column is not in the query
// are skipped.
TEST(GridInput, FieldsOfColumnsNeverTypedIntoTakeNoFocusInAnyWindow)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    ASSERT_NO_FATAL_FAILURE(SeedReport());

    QStringList readOnly; // window/column of every field the user never types into
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            for (DbEdit *edit : window->findChildren<DbEdit *>()) {
                EditableQuery *q = edit->query();
                const int i = q->columnIndex(edit->column());
                if (q->state() == EditableQuery::State::Search || i < 0 || (q->column(i).writable && !q->column(i).readOnly))
                    continue;
                const QString where = shot.name + QLatin1Char('/') + edit->column();
                EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus) << where.toStdString();
                readOnly << where;
            }
        });
    }
    for (const char *expected : {"GesperrtePaesse/SCHUETZE", "ErgebnisMeldung/HEIM_MANNSCHAFT", "ErgebnisMeldung/LIGA"})
        EXPECT_TRUE(readOnly.contains(QString::fromLatin1(expected))) << expected << " in " << readOnly.join(QLatin1Char(' ')).toStdString();
}

namespace {
// The district's longest pass number: nine digits.
const QString kNineDigits = QStringLiteral("120001234");

// A pass of the first club with a nine-digit number, and its row in the report's home side.
void SeedLongPassNumber()
{
    // The club with the lowest VEREINSNR gets a pass numbered 120001234; the returned id is used
    // as PASS_ID.
    LeagueData data(dmH->coTNLX);
    const int club = data.value(QStringLiteral("SELECT FIRST 1 VEREIN_ID FROM VEREINE ORDER BY VEREINSNR")).toInt();
    const int pass = data.pass(kNineDigits.toInt(), club, QStringLiteral("Langnummer"), QStringLiteral("Lena"));
    const QVariantMap report = data.rows(QStringLiteral("SELECT FIRST 1 ERGEBNISHEADER_ID, HEIM_MANNSCHAFT_ID FROM ERGEBNISMELDUNGHEADER")).value(0);
    // Without a result report only the pass is created and no entry row refers to it.
    if (report.isEmpty())
        return;
    // A home-side entry with 371 rings whose TEMP_PASSNR is the nine-digit number, so the report's
    // home grid has to display it.
    data.exec(QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, RINGE, AK, ST, MW, "
                             "ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GEAENDERT) VALUES (GEN_ID(GEN_ERGEBNISMELDUNG_ID, 1), :P1, :P2, :P3, "
                             "371, 'N', 'N', 'J', 'H', :P4, 'N')"),
              {report.value(QStringLiteral("ERGEBNISHEADER_ID")), pass, kNineDigits.toInt(), report.value(QStringLiteral("HEIM_MANNSCHAFT_ID"))});
}

// For an EditableQuery, a column shows pass numbers when its name ends in PASSNR; for any other
// model, the header title is used with hyphens removed and lowercased, so "Pass-Nr" becomes
// "passnr".
bool ShowsPassNumbers(const QAbstractItemModel *model, int column)
{
    if (const auto *query = qobject_cast<const EditableQuery *>(model))
        return query->column(column).name.endsWith(QLatin1String("PASSNR"));
    const QString title = model->headerData(column, Qt::Horizontal).toString().remove(QLatin1Char('-')).toLower();
    return title.contains(QLatin1String("passnr"));
}
} // namespace

// Every grid column of every window that shows pass numbers is wide enough for the district's
// longest, so none is cut to "12000...".
TEST(GridInput, EveryPassNumberColumnFitsTheLongestPassNumber)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    ASSERT_NO_FATAL_FAILURE(SeedReport());
    SeedLongPassNumber();

    QStringList seen, cut;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            // The shooter evaluation shows the long pass number's season and team-mates.
            if (auto *evaluation = window->findChild<TfrAuswertungSchutzen *>()) {
                // The shooter evaluation is filtered on the long pass number, so its grid has rows
                // that show it before the widths are measured.
                evaluation->edPassNr->SetNumber(kNineDigits.toInt());
                evaluation->acFilternExecute();
                QCoreApplication::processEvents();
            }
            for (QTableView *view : window->findChildren<QTableView *>()) {
                if (!view->model())
                    continue;
                // The margins the item delegate keeps on both sides of a cell's text.
                const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
                // The width the longest pass number takes in the view's font, plus both margins.
                const int needed = view->fontMetrics().horizontalAdvance(kNineDigits) + margin;
                for (int col = 0; col < view->model()->columnCount(); ++col) {
                    if (view->isColumnHidden(col) || !ShowsPassNumbers(view->model(), col))
                        continue;
                    const QString where = shot.name + QLatin1Char('/') + view->objectName() + QLatin1Char('/')
                        + view->model()->headerData(col, Qt::Horizontal).toString();
                    seen << where;
                    // Each column narrower than needed is recorded with both widths, e.g. " 60 <
                    // 72", so the failure shows by how much.
                    if (view->columnWidth(col) < needed)
                        cut << where + QStringLiteral(" %1 < %2").arg(view->columnWidth(col)).arg(needed);
                }
            }
        });
    }
    // Every pass-number column must fit; the list names each one that does not.
    EXPECT_EQ(cut, QStringList());
    // These pass-number columns must have been measured, so a window that never showed them also
    // fails the test.
    for (const char *expected : {"ErgebnisMeldung/grH/PASSNR", "StartUnterhalb/grCheck/PassNr", "StartFestQuer/grCheck/PassNr",
                                 "Paesse/gr1/PASSNR", "GesperrtePaesse/gr1/PassNr", "AuswertungSchuetze/gr2/PassNr"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(expected))) << expected << " in " << seen.join(QLatin1Char(' ')).toStdString();
}
