#pragma once

#include "BaseChild.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "QueryActions.h"
#include "WindowOpeners.h"

#include <QStringList>

#include <QFormLayout>
#include <QGroupBox>
#include <QStackedWidget>

#include <functional>

// The report executor as the list windows call it: report identifier, output mode, calling
// window, base file name; true when the output was produced. Installed by the executor.
using PrintReportHook = std::function<bool(int report, int mode, QWidget *owner, const QString &baseName)>;
void SetPrintReportHook(PrintReportHook hook);
bool HasPrintReportHook();
bool CallPrintReport(int report, PrintMode mode, QWidget *owner, const QString &baseName);
// The e-mail subject of the next report (the list's title).
extern QString ReportEmailSubject;

// A list window over one table: grid and detail view, search mode, counting, sort choice,
// saved grid layout, selection in modal use, printing and the row checksum display.
class TfrListBase : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrListBase(QWidget *parent = nullptr);
    ~TfrListBase() override;

    EditableQuery *qr1 = nullptr;
    DbGrid *gr1 = nullptr;
    QGroupBox *gbDetail = nullptr;
    QFormLayout *detailLayout = nullptr;
    QStackedWidget *views = nullptr;
    QToolBar *tbNavigation = nullptr;
    QToolBar *tbEditing = nullptr;
    QToolBar *tbSearch = nullptr;

    QAction *acErster, *acVorheriger, *acNaechster, *acLetzter;
    QAction *acBearbeiten, *acEinfuegen, *acLoeschen, *acBestaetigen, *acVerwerfen, *acAktualisieren;
    QAction *acSuchen, *acSucheLeeren, *acZaehlen, *acSortierung, *acUebernehmen;
    QAction *acVorschau, *acDrucken, *acEmail, *acAnsichtWechseln;
    QAction *acLayoutSpeichern, *acLayoutLoeschen;
    QMenu *mnDrucken = nullptr;
    // The navigate, edit and print actions of qr1 (the ac... members above are its actions).
    QueryActions *queryActions = nullptr;

    // ---- set-up by the window ----
    // Two orderings per sort choice (ascending, descending); a click on the column title
    // sorts by the choice of that column.
    void addSortChoice(const QString &name, const QString &orderBy, const QString &column = QString(),
                       bool descendingToo = true);
    // Section of "FormDefaults.ini" and the grids whose layouts it stores.
    void setLayoutStore(const QString &section, const QList<std::pair<QString, DbGrid *>> &grids);
    // Table whose CHECKSUM the window keeps and compares ("Verändert!").
    void setChecksumTable(const QString &table);
    // Report identifier, list title and base file name of the print actions.
    void setReport(int report, const QString &title, const QString &baseName);
    // The design layout of gr1 (visible columns and widths); a stored layout replaces it.
    void setGridColumns(const QVector<std::pair<QString, int>> &columns) { m_gridColumns = columns; }
    // The question before a row of qr1 is deleted.
    void setDeleteQuestion(const QString &question) { m_deleteQuestion = question; }
    // The ordering the printed list uses (the current one when not set).
    void setPrintOrdering(int index) { m_printOrdering = index; }
    // Sets a key column of the row being edited and shows the joined columns of the chosen row
    // at once; sql reads those columns by the key :ID. Only the key is stored.
    void setChosenKey(const QString &keyColumn, int key, const QString &sql, const QStringList &columns);
    // Adds a bound edit (or check box, or choice) to the detail view.
    DbEdit *addDetailEdit(const QString &column, const QString &label);
    DbCheckBox *addDetailCheckBox(const QString &column, const QString &caption);
    DbChoiceCombo *addDetailChoice(const QString &column, const QString &label, const ChoiceDelegate::Choices &choices);

    // Rows of qr1 are typed into gr1 itself (windows without a detail view): a new row opens the
    // editor of its first editable column instead of switching to the detail view, and neither
    // the view switch nor the search mode is offered.
    void setEditInGrid(bool inGrid);
    // Opens qr1 and shows the grid; restores the stored layout.
    void openData();

    // ---- behaviour ----
    bool gridVisible() const;
    void showGrid(bool visible);
    void toggleView();
    void startSearch();
    void clearSearch();
    void runSearchAndShowGrid();
    int countRows();
    void chooseOrdering();
    void deleteRow();
    // Puts the window into the selection form of a picker: search mode, grid hidden.
    void prepareSelection();
    // Takes the current row over (modal use only).
    void takeOver();
    virtual void Print(PrintMode mode);
    bool layoutSaving() const;
    void deleteLayouts();
    void updateChecksumDisplay();

    static const QString kDeleteQuestion;
    static const QString kDeleteLayoutsQuestion;
    static const QString kChanged;

signals:
    // A double-click on a row in modal use (multi-selection pickers replace the take-over).
    void rowDoubleClicked(int row);

protected:
    bool handleEnterKey(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Double-click on a grid row: takes over in modal use; windows may replace it.
    virtual void gridRowActivated(int row);
    void updateActions();

private:
    void createActions();
    void createToolBars();
    void saveLayouts();

    QString m_layoutSection;
    QList<std::pair<QString, DbGrid *>> m_layoutGrids;
    QString m_checksumTable;
    int m_printOrdering = -1;
    QString m_deleteQuestion = kDeleteQuestion;
    QVector<std::pair<QString, int>> m_gridColumns;
    int m_report = -1;
    QString m_reportTitle;
    QString m_reportBaseName;
    QHash<QString, int> m_columnSortChoice; // column -> first ordering index
    bool m_editInGrid = false;
};

// Puts the grid's current cell on the first visible column that the query lets the user write
// on the current row and opens its editor.
void EditFirstCell(DbGrid *grid);

// Puts the keyboard in the first control of the page (in Tab order) that takes typed keys.
void FocusFirstField(QWidget *page);

// Opens a list window as a modal picker in its selection form; reads the chosen row with
// `read` when the window closed with OK, else returns 0.
template <typename Window, typename Result>
Result SelectFromList(int requiredLevel, const std::function<Result(Window &)> &read,
                      const std::function<void(Window &)> &prepare = {})
{
    CheckRights(requiredLevel);
    Window window;
    window.setObjectName(ComponentBaseName(Window::staticMetaObject));
    window.prepareSelection();
    if (prepare)
        prepare(window);
    const int result = window.showModal();
    return result == TfrBase::mrOk ? read(window) : Result{};
}
