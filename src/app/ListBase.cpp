/*
 * Implements the common list window over one table. qr1, an EditableQuery on the main connection,
 * feeds the grid gr1 on page 0 of views and the detail form gbDetail on page 1. queryActions
 * supplies the navigate, edit and print actions, and the window adds search, count, ordering
 * choice, take-over, view switch and layout actions. A subclass configures the window (sort
 * choices, layout store, checksum table, report, detail fields) and then calls openData. qr1's
 * signals drive updateActions and the checksum display. In modal picker use, Enter, double-click
 * and Ctrl+Return take the current row over, and Escape closes the window. Printing goes through
 * one process-wide hook.
 */
#include "ListBase.h"

#include "DM0.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "KeyboardAccess.h"
#include "Query.h"
#include "ReleaseGuard.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// Print sets this to the list title just before each report call.
QString ReportEmailSubject;

namespace {
// Stays empty until SetPrintReportHook installs a function; while it is empty, every print call
// returns false.
PrintReportHook g_printReport;
}

void SetPrintReportHook(PrintReportHook hook)
{
    g_printReport = std::move(hook);
}

bool HasPrintReportHook()
{
    return bool(g_printReport);
}

bool CallPrintReport(int report, PrintMode mode, QWidget *owner, const QString &baseName)
{
    // Without a hook the call short-circuits to false and never reaches the executor; PrintMode is
    // passed on as its int value.
    return g_printReport && g_printReport(report, int(mode), owner, baseName);
}

const QString TfrListBase::kDeleteQuestion = QStringLiteral("Wollen Sie wirklich die aktuellen Datensatz löschen?");
const QString TfrListBase::kDeleteLayoutsQuestion = QStringLiteral("Wollen Sie wirklich alle Grid-Einstellungen löschen?");
const QString TfrListBase::kChanged = QStringLiteral("Verändert!");

TfrListBase::TfrListBase(QWidget *parent)
    : TfrBaseChild(parent)
{
    qr1 = new EditableQuery(dmH->coTNLX, this);
    qr1->setObjectName(QStringLiteral("qr1"));
    watchQuery(qr1);

    gr1 = new DbGrid(clientArea());
    gr1->setObjectName(QStringLiteral("gr1"));
    gr1->setQuery(qr1);
    gbDetail = new QGroupBox(clientArea());
    gbDetail->setObjectName(QStringLiteral("gbDetail"));
    detailLayout = new QFormLayout(gbDetail);
    auto *detailPage = new QWidget(clientArea());
    auto *detailPageLayout = new QVBoxLayout(detailPage);
    detailPageLayout->addWidget(gbDetail);
    detailPageLayout->addStretch(1);

    // Page 0 is the grid and page 1 the detail page; gridVisible and showGrid depend on this
    // order.
    views = new QStackedWidget(clientArea());
    views->addWidget(gr1);
    views->addWidget(detailPage);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(views);
    // As a picker the window opens on its search page; its list must still show every column.
    fitWidthToColumns(gr1, views);

    createActions();
    createToolBars();

    GuardedConnect(gr1, &DbGrid::rowActivated, this, &TfrListBase::gridRowActivated);
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, [this] { updateActions(); });
    GuardedConnect(qr1, &EditableQuery::currentRowChanged, this, [this] { updateActions(); });
    GuardedConnect(qr1, &EditableQuery::currentValuesChanged, this, &TfrListBase::updateChecksumDisplay);
    // A click cycles through the column's sort choice. Example: with the choice at ordering 2 and
    // "… absteigend" at 3, a click sets 2 when another ordering is active, 3 when 2 is active, and
    // 2 again when 3 is active. Columns without a registered choice ignore the click.
    GuardedConnect(gr1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        const QString column = qr1->column(logical).name;
        if (!m_columnSortChoice.contains(column))
            return;
        const int first = m_columnSortChoice.value(column);
        // The descending partner is taken to exist only when the next ordering carries the "
        // absteigend" suffix that addSortChoice appends.
        const bool hasDescending = first + 1 < int(qr1->orderings().size())
            && qr1->orderings()[size_t(first + 1)].name.endsWith(QLatin1String(" absteigend"));
        qr1->setOrdering(qr1->ordering() == first && hasDescending ? first + 1 : first);
    });
    // Sets the enabled state of the actions before any data is open.
    updateActions();
}

TfrListBase::~TfrListBase() = default;

void TfrListBase::createActions()
{
    // Helper for the window's own actions: a non-empty hint becomes both the tooltip and the
    // status tip.
    auto make = [this](const QString &text, const QString &name, const QString &hint = QString()) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        return a;
    };
    queryActions = new QueryActions(qr1, this);
    queryActions->setGrid(gr1);
    // A new row is typed into the grid's first editable cell when editing in the grid, and into
    // the detail page otherwise.
    queryActions->setInsertHandler([this] {
        qr1->insert();
        if (m_editInGrid) {
            EditFirstCell(gr1);
        } else {
            showGrid(false);
            // The new row is typed from its first field, wherever the keyboard was before.
            FocusFirstField(views->currentWidget());
        }
    });
    queryActions->setDeleteHandler([this] { deleteRow(); });
    // The print actions are offered only once setReport has given a report number of 0 or more and
    // an executor hook is installed.
    queryActions->addPrintActions([this](PrintMode mode) { Print(mode); },
                                  [this] { return m_report >= 0 && HasPrintReportHook(); }, true);
    acErster = queryActions->Erster;
    acVorheriger = queryActions->Vorheriger;
    acNaechster = queryActions->Naechster;
    acLetzter = queryActions->Letzter;
    acBearbeiten = queryActions->Bearbeiten;
    acEinfuegen = queryActions->Einfuegen;
    acLoeschen = queryActions->Loeschen;
    acBestaetigen = queryActions->Bestaetigen;
    acVerwerfen = queryActions->Verwerfen;
    acAktualisieren = queryActions->Aktualisieren;
    acVorschau = queryActions->Vorschau;
    acDrucken = queryActions->Drucken;
    acEmail = queryActions->Email;
    acSuchen = make(QStringLiteral("Suchen"), QStringLiteral("acSuchen"), QStringLiteral("In den Such-Modus wechseln"));
    acSucheLeeren = make(QStringLiteral("Suche leeren"), QStringLiteral("acSucheLeeren"), QStringLiteral("Enfernt alle Suchkriterien"));
    acZaehlen = make(QStringLiteral("Zählen"), QStringLiteral("acZaehlen"), QStringLiteral("Anzahl der Datensätze abfragen"));
    acSortierung = make(QStringLiteral("Auswahl sortierung"), QStringLiteral("acSortierung"));
    acUebernehmen = make(QStringLiteral("Übernehmen"), QStringLiteral("acUebernehmen"));
    acAnsichtWechseln = make(QStringLiteral("Ansicht wechseln"), QStringLiteral("acAnsichtWechseln"));
    acLayoutSpeichern = make(QStringLiteral("Speichern"), QStringLiteral("acLayoutSpeichern"));
    acLayoutSpeichern->setCheckable(true);
    acLayoutLoeschen = make(QStringLiteral("Löschen"), QStringLiteral("acLayoutLoeschen"));

    // The record's keys act in the list and in its detail view, the window's own anywhere in it.
    queryActions->useKeys({gr1, gbDetail});
    SetActionKey(acSuchen, QKeySequence(Qt::CTRL | Qt::Key_F));
    SetActionKey(acSucheLeeren, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    SetActionKey(acZaehlen, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    SetActionKey(acSortierung, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    SetActionKey(acUebernehmen, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acAnsichtWechseln, QKeySequence(Qt::Key_F6));

    GuardedConnect(acSuchen, &QAction::triggered, this, &TfrListBase::startSearch);
    GuardedConnect(acSucheLeeren, &QAction::triggered, this, &TfrListBase::clearSearch);
    GuardedConnect(acZaehlen, &QAction::triggered, this, [this] {
        InfoMessage(QStringLiteral("Anzahl der Datensätze: %1").arg(countRows()));
    });
    GuardedConnect(acSortierung, &QAction::triggered, this, &TfrListBase::chooseOrdering);
    GuardedConnect(acUebernehmen, &QAction::triggered, this, &TfrListBase::takeOver);
    GuardedConnect(acAnsichtWechseln, &QAction::triggered, this, &TfrListBase::toggleView);
    GuardedConnect(acLayoutLoeschen, &QAction::triggered, this, &TfrListBase::deleteLayouts);
}

void TfrListBase::createToolBars()
{
    // The three toolbars are added in this order: navigation, editing, search.
    tbNavigation = addToolBar(QStringLiteral("Navigation"));
    tbNavigation->setObjectName(QStringLiteral("tbNavigation"));
    tbNavigation->addActions({acErster, acVorheriger, acNaechster, acLetzter});
    tbEditing = addToolBar(QStringLiteral("Bearbeiten"));
    tbEditing->setObjectName(QStringLiteral("tbEditing"));
    tbEditing->addActions({acBearbeiten, acEinfuegen, acLoeschen, acBestaetigen, acVerwerfen, acAktualisieren});
    tbSearch = addToolBar(QStringLiteral("Suchen"));
    tbSearch->setObjectName(QStringLiteral("tbSearch"));
    tbSearch->addActions({acSuchen, acSucheLeeren, acZaehlen, acSortierung, acUebernehmen, acAnsichtWechseln});

    mnDrucken = queryActions->printMenu;
    QMenu *settings = new QMenu(QStringLiteral("Formulareinstellungen"), this);
    settings->addActions({acLayoutSpeichern, acLayoutLoeschen});
    // The print menu and the settings menu are inserted before acBeenden, in that order, with a
    // separator between them and acBeenden.
    mnFormular->insertMenu(acBeenden, mnDrucken);
    mnFormular->insertMenu(acBeenden, settings);
    mnFormular->insertSeparator(acBeenden);
    // The print menu is also reachable from the search toolbar.
    tbSearch->addAction(mnDrucken->menuAction());
}

void TfrListBase::updateActions()
{
    queryActions->updateActions();
    // While a row is being edited, neither the search nor the ordering choice can start; the
    // ordering choice also stays off while qr1 has no orderings.
    const bool editing = qr1->isEditing();
    acSuchen->setEnabled(!editing);
    acSortierung->setEnabled(!qr1->orderings().empty() && !editing);
}

void TfrListBase::addSortChoice(const QString &name, const QString &orderBy, const QString &column, bool descendingToo)
{
    // first is the index the ascending ordering receives. Example: with two orderings already
    // present, the ascending one becomes 2 and the descending one 3.
    const int first = int(qr1->orderings().size());
    qr1->addOrdering(name, orderBy);
    if (descendingToo) {
        // Each comma-separated term gets " DESC". Example: "NAME, VORNAME" becomes "NAME DESC,
        // VORNAME DESC".
        QStringList parts = orderBy.split(QLatin1Char(','));
        for (QString &p : parts)
            p = p.trimmed() + QStringLiteral(" DESC");
        qr1->addOrdering(name + QStringLiteral(" absteigend"), parts.join(QStringLiteral(", ")));
    }
    if (!column.isEmpty())
        m_columnSortChoice.insert(column.toUpper(), first);
}

void TfrListBase::setLayoutStore(const QString &section, const QList<std::pair<QString, DbGrid *>> &grids)
{
    m_layoutSection = section;
    m_layoutGrids = grids;
}

void TfrListBase::setChecksumTable(const QString &table)
{
    m_checksumTable = table;
    // Any beforePost hook set earlier still runs first. The checksum is computed only when a new
    // row is posted, so edits of existing rows leave the stored value as it was.
    auto previous = qr1->beforePost;
    qr1->beforePost = [this, previous](EditableQuery &q) {
        if (previous)
            previous(q);
        if (q.state() == EditableQuery::State::Insert)
            q.setValue(QStringLiteral("CHECKSUM"), dmH->GetChecksum(q, m_checksumTable));
    };
}

void TfrListBase::setReport(int report, const QString &title, const QString &baseName)
{
    m_report = report;
    m_reportTitle = title;
    m_reportBaseName = baseName;
    updateActions();
}

DbEdit *TfrListBase::addDetailEdit(const QString &column, const QString &label)
{
    auto *edit = new DbEdit(qr1, column, gbDetail);
    detailLayout->addRow(label, edit);
    // The label also becomes the field's caption in qr1; addDetailCheckBox sets no caption.
    qr1->setFieldCaption(column, label);
    return edit;
}

DbCheckBox *TfrListBase::addDetailCheckBox(const QString &column, const QString &caption)
{
    auto *box = new DbCheckBox(qr1, column, caption, gbDetail);
    detailLayout->addRow(QString(), box);
    return box;
}

DbChoiceCombo *TfrListBase::addDetailChoice(const QString &column, const QString &label, const ChoiceDelegate::Choices &choices)
{
    auto *combo = new DbChoiceCombo(qr1, column, choices, gbDetail);
    detailLayout->addRow(label, combo);
    qr1->setFieldCaption(column, label);
    return combo;
}

void TfrListBase::setEditInGrid(bool inGrid)
{
    m_editInGrid = inGrid;
    // Without a detail view there is nothing to switch to, and no field to type criteria into.
    for (QAction *a : {acAnsichtWechseln, acSuchen, acSucheLeeren})
        a->setVisible(!inGrid);
}

void EditFirstCell(DbGrid *grid)
{
    // Does nothing without a query or a current row, and nothing when no visible column is
    // editable.
    EditableQuery *query = grid->query();
    if (!query || query->currentRow() < 0)
        return;
    const QHeaderView *header = grid->horizontalHeader();
    // Walks the columns in visual order, so the cell chosen is the first one the user sees, even
    // when columns were moved.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QModelIndex cell = query->index(query->currentRow(), logical);
        if (grid->isColumnHidden(logical) || !(query->flags(cell) & Qt::ItemIsEditable))
            continue;
        grid->setFocus();
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        return;
    }
}

void FocusFirstField(QWidget *page)
{
    if (!page)
        return;
    // In the order Tab goes: the first control of the page that takes typed keys; on a page whose
    // fields are all filled by pickers, the first picker's button.
    QWidget *button = nullptr;
    // Walks the focus chain from the page until it comes back to the page. Widgets outside the
    // page, hidden, disabled or without Tab focus are skipped.
    QWidget *w = page;
    do {
        w = w->nextInFocusChain();
        if (!page->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // Only the first push button (or other non-check-box button) is remembered; it gets the
        // focus only when no editable control is found.
        if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w)) {
            button = button ? button : w;
            continue;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
            continue;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w); memo && memo->isReadOnly())
            continue;
        w->setFocus(Qt::TabFocusReason);
        // The line edit's text is selected, so the first key typed replaces it.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->selectAll();
        return;
    } while (w != page);
    if (button)
        button->setFocus(Qt::TabFocusReason);
}

void TfrListBase::openData()
{
    qr1->open();
    gr1->setQuery(qr1);
    // The design columns are applied before the stored layout is restored, so a stored layout
    // wins.
    if (!m_gridColumns.isEmpty())
        gr1->setColumns(m_gridColumns);
    if (!m_layoutSection.isEmpty()) {
        const IniFile ini(ProgramFile(QStringLiteral("FormDefaults.ini")));
        for (const auto &[property, grid] : m_layoutGrids)
            grid->restoreLayout(ini, m_layoutSection + QLatin1Char('.') + property);
    }
    // Restoring switches saving off.
    acLayoutSpeichern->setChecked(false);
    showGrid(true);
    updateActions();
    updateChecksumDisplay();
}

bool TfrListBase::gridVisible() const
{
    return views->currentIndex() == 0;
}

void TfrListBase::showGrid(bool visible)
{
    views->setCurrentIndex(visible ? 0 : 1);
    // The grid takes the focus only when it is the page shown.
    if (visible)
        gr1->setFocus();
}

void TfrListBase::toggleView()
{
    showGrid(!gridVisible());
}

void TfrListBase::startSearch()
{
    // Search criteria are typed into the detail page's fields.
    qr1->enterSearch();
    showGrid(false);
}

void TfrListBase::clearSearch()
{
    // In search mode this only empties the criteria and stays in the search form. Otherwise it
    // enters search, empties the criteria and runs the search without criteria, back in the grid.
    if (qr1->state() == EditableQuery::State::Search) {
        qr1->clearCriteria();
        return;
    }
    qr1->enterSearch();
    qr1->clearCriteria();
    runSearchAndShowGrid();
}

void TfrListBase::runSearchAndShowGrid()
{
    qr1->runSearch();
    showGrid(true);
}

int TfrListBase::countRows()
{
    return qr1->countRows();
}

void TfrListBase::chooseOrdering()
{
    QStringList names;
    for (const auto &o : qr1->orderings())
        names.append(o.name);
    // The current ordering is preselected; a negative choice leaves the ordering as it is.
    const int choice = Ui().chooseItem(windowTitle(), QStringLiteral("Sortierung"), names, qr1->ordering());
    if (choice >= 0)
        qr1->setOrdering(choice);
}

void TfrListBase::deleteRow()
{
    // Without a current row nothing happens and no question is asked.
    if (qr1->currentRow() < 0)
        return;
    CheckNotReferenced(*qr1);
    if (!Ui().question(m_deleteQuestion))
        return;
    qr1->remove();
}

void TfrListBase::prepareSelection()
{
    qr1->enterSearch();
    showGrid(false);
}

void TfrListBase::takeOver()
{
    // A row is taken over only in modal use, in browse state (not while editing or searching) and
    // with a current row.
    if (isShownModally() && qr1->state() == EditableQuery::State::Browse && qr1->currentRow() >= 0)
        setModalResult(mrOk);
}

void TfrListBase::gridRowActivated(int row)
{
    // The signal is emitted on every activation, modal or not; take-over follows only in modal
    // use.
    emit rowDoubleClicked(row);
    if (isShownModally())
        takeOver();
}

bool TfrListBase::handleEnterKey(QKeyEvent *event)
{
    Q_UNUSED(event)
    if (qr1->state() == EditableQuery::State::Search) {
        runSearchAndShowGrid();
        return true;
    }
    // In a picker Enter on a row found takes it, as the double-click does.
    if (isShownModally() && QApplication::focusWidget() == gr1 && qr1->state() == EditableQuery::State::Browse &&
        qr1->currentRow() >= 0) {
        takeOver();
        return true;
    }
    return TfrBaseChild::handleEnterKey(event);
}

void TfrListBase::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves a picker, as it leaves a dialog, once the record's Escape has nothing left
    // to discard (while it has, its key comes first).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isShownModally()
        && qr1->state() == EditableQuery::State::Browse) {
        // Browse state is required, so that while a row is edited or searched, Escape first
        // reaches the record's discard action.
        close();
        return;
    }
    TfrBaseChild::keyPressEvent(event);
}

void TfrListBase::Print(PrintMode mode)
{
    // Without a report number nothing is printed and ReportEmailSubject stays unchanged.
    if (m_report < 0)
        return;
    ReportEmailSubject = m_reportTitle;
    // Grid repaints are off while the report runs; the restore lambda turns them on again.
    gr1->setUpdatesEnabled(false);
    const int ordering = qr1->ordering();
    ReleaseGuard restore([this, ordering] {
        // The saved ordering is put back only if a print ordering replaced it. The cursor always
        // ends on the first row, not on the row that was current before.
        if (m_printOrdering >= 0)
            qr1->setOrdering(ordering);
        qr1->first();
        gr1->setUpdatesEnabled(true);
    });
    if (m_printOrdering >= 0)
        qr1->setOrdering(m_printOrdering);
    CallPrintReport(m_report, mode, this, m_reportBaseName);
    restore.release();
}

void TfrListBase::setChosenKey(const QString &keyColumn, int key, const QString &sql, const QStringList &columns)
{
    // The key is set only while qr1 is editing and only for a positive key; otherwise nothing
    // changes.
    if (!qr1->isEditing() || key <= 0)
        return;
    qr1->setValue(keyColumn, key);
    Query lookup(dmH->coTNLX, sql);
    lookup.setParam(QStringLiteral("ID"), key);
    lookup.open();
    // Only the first row of the lookup is used; when it finds none, just the key column is set.
    if (lookup.next())
        for (const QString &column : columns)
            qr1->setValue(column, lookup.value(column));
}

bool TfrListBase::layoutSaving() const
{
    return acLayoutSpeichern->isChecked();
}

void TfrListBase::saveLayouts()
{
    // Without a layout section nothing is written.
    if (m_layoutSection.isEmpty())
        return;
    IniFile ini(ProgramFile(QStringLiteral("FormDefaults.ini")));
    for (const auto &[property, grid] : m_layoutGrids)
        grid->saveLayout(ini, m_layoutSection + QLatin1Char('.') + property);
    // If the ini file cannot be saved, an error names its path.
    if (!ini.save())
        Ui().error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));
}

void TfrListBase::deleteLayouts()
{
    if (!Ui().question(kDeleteLayoutsQuestion))
        return;
    // Removes the stored section of each grid from the file; the layouts now on screen stay as
    // they are.
    for (const auto &[property, grid] : m_layoutGrids) {
        Q_UNUSED(grid)
        DeleteIniSection(ProgramFile(QStringLiteral("FormDefaults.ini")), m_layoutSection + QLatin1Char('.') + property);
    }
}

void TfrListBase::updateChecksumDisplay()
{
    if (m_checksumTable.isEmpty())
        return;
    QString text;
    // Compared only on an open query with a current row, outside search and insert. A NULL stored
    // checksum or a mismatch shows kChanged; in every other case the panel is emptied.
    if (qr1->isOpen() && qr1->currentRow() >= 0 && qr1->state() != EditableQuery::State::Search
        && qr1->state() != EditableQuery::State::Insert) {
        const QVariant stored = qr1->value(QStringLiteral("CHECKSUM"));
        if (stored.isNull() || stored.toInt() != dmH->GetChecksum(*qr1, m_checksumTable))
            text = kChanged;
    }
    sbPanel0->setText(text);
}

void TfrListBase::closeEvent(QCloseEvent *event)
{
    // The base class decides first; layouts are saved only when the close was accepted and saving
    // is switched on.
    TfrBaseChild::closeEvent(event);
    if (event->isAccepted() && layoutSaving())
        saveLayouts();
}
