/*
 * Keeps the printer definitions in the DRUCKER table. It is a list window over an updatable query,
 * with an editor page whose printer, paper and bin boxes are filled from what the printer system
 * reports for the chosen printer. TDbListCombo binds a drop-down to one text column and shows the
 * stored text again whenever the query's values, edit state or rows change. A row can only go into
 * editing after FillBinsAndPapers succeeds, which fills m_bins and m_papers in the same order as
 * the bin and paper boxes. Before posting, storeNumbers turns the chosen box positions into driver
 * numbers, so those lists must still match the boxes.
 */
#include "Drucker.h"

#include "Errors.h"
#include "GuardedConnect.h"
#include "PrinterSystem.h"
#include "ReportFormular.h"
#include "UserInteraction.h"
#include "WaitCursor.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QVBoxLayout>

const QString TfrDrucker::kBinCountError = QStringLiteral("DeviceCapabilities reports different number of bins and bin names!");
const QString TfrDrucker::kPaperCountError =
    QStringLiteral("DeviceCapabilities reports different number of papers and paper-names");

namespace {
constexpr int kBinNameLength = 24;
constexpr int kPaperNameLength = 64;
// Positions of the two tabs in tcSeiten; buildPages inserts them in this order, and both sync
// handlers rely on it.
constexpr int kEditorPage = 0;
constexpr int kListPage = 1;

// True only while the query is editing and the column exists, is writable and is not read-only; an
// unknown column gives index -1 and so false.
bool Writable(const EditableQuery *query, const QString &column)
{
    if (!query->isEditing())
        return false;
    const int i = query->columnIndex(column);
    return i >= 0 && query->column(i).writable && !query->column(i).readOnly;
}

// Names and numbers as the driver reports them, each name cut to its field length.
bool ReadChoices(const QStringList &names, const QList<int> &numbers, int nameLength, const QString &countError,
                 QList<TfrDrucker::Choice> &choices)
{
    // A name paired with another entry's number would store the wrong bin or paper, so the error
    // is shown and the caller's list is left untouched.
    if (names.size() != numbers.size()) {
        Ui().error(countError);
        return false;
    }
    choices.clear();
    for (int i = 0; i < names.size(); ++i)
        choices.append({names.at(i).left(nameLength), numbers.at(i)});
    return true;
}

QStringList NamesOf(const QList<TfrDrucker::Choice> &choices)
{
    QStringList names;
    for (const TfrDrucker::Choice &c : choices)
        names << c.name;
    return names;
}
} // namespace

// ---------------------------------------------------------------- bound list box

TDbListCombo::TDbListCombo(EditableQuery *query, const QString &column, QWidget *parent)
    : QComboBox(parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    // The box shows the stored text again when the row's values change, when editing starts or
    // ends, and when the rows are reloaded.
    GuardedConnect(query, &EditableQuery::currentValuesChanged, this, &TDbListCombo::showValue);
    GuardedConnect(query, &EditableQuery::stateChanged, this, &TDbListCombo::showValue);
    GuardedConnect(query, &QAbstractItemModel::modelReset, this, &TDbListCombo::showValue);
    GuardedConnect(this, &QComboBox::activated, this, &TDbListCombo::chosen);
    showValue();
}

void TDbListCombo::setEntries(const QStringList &entries)
{
    // Blocks showValue while clear and addItems change the current index; the stored value is
    // shown once when the new entries are in place.
    m_updating = true;
    clear();
    addItems(entries);
    m_updating = false;
    showValue();
}

void TDbListCombo::showValue()
{
    // setCurrentIndex and setEditText can emit signals that come back here; the flag stops that
    // re-entry.
    if (m_updating)
        return;
    m_updating = true;
    const QString stored = m_query->value(m_column).toString();
    const bool editing = Writable(m_query, m_column);
    // Outside editing the box is made editable only so it can show text that is not among its
    // entries; the read-only line edit keeps the user from typing. While editing it is a plain
    // list.
    setEditable(!editing);
    if (lineEdit())
        lineEdit()->setReadOnly(true);
    // An empty stored value clears the selection; a stored name that is not among the entries also
    // gives -1 from findText.
    setCurrentIndex(stored.isEmpty() ? -1 : findText(stored));
    // Shows, for example, a printer name that is stored but no longer installed, even though it is
    // not in the list.
    if (!editing)
        setEditText(stored);
    m_updating = false;
}

void TDbListCombo::chosen(int index)
{
    if (m_updating)
        return;
    // Only an editable row takes the chosen text; otherwise the box falls back to the stored
    // value.
    if (Writable(m_query, m_column))
        m_query->setValue(m_column, itemText(index));
    else
        showValue();
}

// ---------------------------------------------------------------- the window

TfrDrucker::TfrDrucker(QWidget *parent)
    : TfrListBase(parent)
{
    qr1->setSql(QStringLiteral("SELECT DRUCKER_ID,\nFORMULAR,\nDRUCKERNAME,\nSTARTPAPIERFACH,\nSTARTPAPIERFACHINDEX,\n"
                               "FOLGEPAPIERFACH,\nFOLGEPAPIERFACHINDEX,\nPAPIERFORMAT,\nPAPIERINDEX,\nRAND_LINKS,\n"
                               "RAND_RECHTS,\nRAND_OBEN,\nRAND_UNTEN,\nDUPLIKATE,\nDUPLEX,\nFAXDRUCKER,\nAUSRICHTUNG\n"
                               "FROM DRUCKER FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("DRUCKER"), QStringLiteral("DRUCKER_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_DRUCKER_ID"));
    qr1->setColumnHidden(QStringLiteral("DRUCKER_ID"), true);
    addSortChoice(QStringLiteral("FORMULAR"), QStringLiteral("FORMULAR"), QStringLiteral("FORMULAR"));
    qr1->onNewRecord = [this](EditableQuery &q) { newRow(q); };
    // ReadChoices has already shown the driver error, so the edit is abandoned by throwing, with
    // no second message.
    qr1->beforeEdit = [this](EditableQuery &) {
        if (!FillBinsAndPapers())
            throw SilentAbort();
    };
    // chosenNumber throws when a bin or paper box has no valid selection, so a row cannot be
    // posted without all three numbers.
    qr1->beforePost = [this](EditableQuery &q) { storeNumbers(q); };
    setLayoutStore(QStringLiteral("TfrDrucker"), {{QStringLiteral("gr1.GridLinks"), gr1}});
    // The grid is only for viewing; all changes go through the editor page.
    gr1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The editor must exist before the pages and menu are built, and the data is opened only after
    // every bound box is connected to qr1.
    buildEditor();
    buildPages();
    buildMenu();
    openData();
    tcSeiten->setCurrentIndex(kListPage);
    resize(720, 520);
}

void TfrDrucker::buildEditor()
{
    gbDetail->setTitle(QStringLiteral("Drucker"));
    ChoiceDelegate::Choices formulare;
    for (int i = 0; i < kReportFormularCount; ++i)
        formulare.append({ReportFormularName(i), ReportFormularName(i)});
    cbFormular = addDetailChoice(QStringLiteral("FORMULAR"), QStringLiteral("FORMULAR"), formulare);
    edDuplikate = addDetailEdit(QStringLiteral("DUPLIKATE"), QStringLiteral("DUPLIKATE"));
    // The installed printers are read once and shared by the printer box and the fax box.
    const QStringList printers = Printers().printerNames();
    cbDruckername = new TDbListCombo(qr1, QStringLiteral("DRUCKERNAME"), gbDetail);
    cbDruckername->setEntries(printers);
    detailLayout->addRow(QStringLiteral("DRUCKERNAME"), cbDruckername);
    // The column is chosen by which member is being filled, so each box is bound to its own column
    // and labelled with it.
    for (auto *box : {&cbPapierformat, &cbStartpapierfach, &cbFolgepapierfach}) {
        const QString column = box == &cbPapierformat ? QStringLiteral("PAPIERFORMAT")
                               : box == &cbStartpapierfach ? QStringLiteral("STARTPAPIERFACH")
                                                           : QStringLiteral("FOLGEPAPIERFACH");
        *box = new TDbListCombo(qr1, column, gbDetail);
        detailLayout->addRow(column, *box);
    }
    for (const char *margin : {"RAND_LINKS", "RAND_RECHTS", "RAND_OBEN", "RAND_UNTEN"})
        addDetailEdit(QString::fromLatin1(margin), QString::fromLatin1(margin));
    cbFaxdrucker = new TDbListCombo(qr1, QStringLiteral("FAXDRUCKER"), gbDetail);
    cbFaxdrucker->setEntries(printers);
    detailLayout->addRow(QStringLiteral("FAXDRUCKER"), cbFaxdrucker);
    cbDuplex = addDetailChoice(QStringLiteral("DUPLEX"), QStringLiteral("DUPLEX"),
                               {{0, QStringLiteral("Standard")}, {1, QStringLiteral("Vertikal")},
                                {2, QStringLiteral("Horizontal")}, {3, QStringLiteral("Simplex")}});
    cbAusrichtung = addDetailChoice(QStringLiteral("AUSRICHTUNG"), QStringLiteral("AUSRICHTUNG"),
                                    {{0, QStringLiteral("Hochformat")}, {1, QStringLiteral("Querformat")}});
    // Choosing another printer reads its bins and papers again. If that fails, the previous lists
    // and entries stay in place.
    GuardedConnect(cbDruckername, &QComboBox::currentIndexChanged, this, [this] { FillBinsAndPapers(); });
}

// The editor and the read-only list as two pages over the list window's two views.
void TfrDrucker::buildPages()
{
    tcSeiten = new QTabBar(clientArea());
    tcSeiten->setObjectName(QStringLiteral("tcSeiten"));
    tcSeiten->insertTab(kEditorPage, QStringLiteral("Drucker bearbeiten"));
    tcSeiten->insertTab(kListPage, QStringLiteral("Ansicht als Liste"));
    // The tab bar becomes the first widget of the client area's vertical layout, above the stacked
    // views.
    static_cast<QVBoxLayout *>(clientArea()->layout())->insertWidget(0, tcSeiten);
    // The two handlers keep the tab and the visible view in step; setting the index the tab
    // already has emits nothing, so they do not loop.
    GuardedConnect(tcSeiten, &QTabBar::currentChanged, this, [this](int page) { showGrid(page == kListPage); });
    GuardedConnect(views, &QStackedWidget::currentChanged, this, [this] {
        tcSeiten->setCurrentIndex(gridVisible() ? kListPage : kEditorPage);
    });
}

void TfrDrucker::buildMenu()
{
    QMenu *bearbeiten = menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    QMenu *standard = bearbeiten->addMenu(QStringLiteral("Standartformulare"));
    acStandartformulareBearbeiten = standard->addAction(QStringLiteral("Bearbeiten"));
    acStandartformulareBearbeiten->setObjectName(QStringLiteral("acStandartformulareBearbeiten"));
}

bool TfrDrucker::FillBinsAndPapers()
{
    WaitCursor wait;
    PrinterSystem &system = Printers();
    // Index -1 means no printer is chosen, or the stored printer is not listed; the default
    // printer is then used.
    const QString printer = cbDruckername->currentIndex() >= 0 ? cbDruckername->currentText() : system.defaultPrinterName();
    QList<Choice> bins, papers;
    // Both lists are read into locals first, so a failure on either one leaves m_bins, m_papers
    // and the boxes as they were.
    if (!ReadChoices(system.binNames(printer), system.bins(printer), kBinNameLength, kBinCountError, bins))
        return false;
    if (!ReadChoices(system.paperNames(printer), system.papers(printer), kPaperNameLength, kPaperCountError, papers))
        return false;
    m_bins = bins;
    m_papers = papers;
    cbStartpapierfach->setEntries(NamesOf(m_bins));
    cbFolgepapierfach->setEntries(NamesOf(m_bins));
    cbPapierformat->setEntries(NamesOf(m_papers));
    return true;
}

void TfrDrucker::newRow(EditableQuery &q)
{
    // A new row starts with zero margins and zero counts; DUPLEX 0 is "Standard" and AUSRICHTUNG 0
    // is "Hochformat" in the choices of buildEditor.
    for (const char *margin : {"RAND_LINKS", "RAND_RECHTS", "RAND_OBEN", "RAND_UNTEN"})
        q.setValue(QString::fromLatin1(margin), 0.0);
    for (const char *number : {"DUPLIKATE", "DUPLEX", "AUSRICHTUNG"})
        q.setValue(QString::fromLatin1(number), 0);
    // The result is not checked here; a failed read leaves the boxes with whatever they held
    // before.
    FillBinsAndPapers();
    showGrid(false);
}

int TfrDrucker::chosenNumber(const TDbListCombo *box, const QList<Choice> &list) const
{
    const int index = box->currentIndex();
    // Example: with three bins, index 2 gives the third bin's number; an empty box (index -1)
    // raises the error with "(-1)".
    if (index < 0 || index >= list.size())
        throw AppError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return list.at(index).number;
}

// The executor selects bin and paper by number, without looking names up.
void TfrDrucker::storeNumbers(EditableQuery &q)
{
    // Correct only while the box entries still come from m_bins and m_papers, which
    // FillBinsAndPapers keeps in step.
    q.setValue(QStringLiteral("STARTPAPIERFACHINDEX"), chosenNumber(cbStartpapierfach, m_bins));
    q.setValue(QStringLiteral("FOLGEPAPIERFACHINDEX"), chosenNumber(cbFolgepapierfach, m_bins));
    q.setValue(QStringLiteral("PAPIERINDEX"), chosenNumber(cbPapierformat, m_papers));
}
