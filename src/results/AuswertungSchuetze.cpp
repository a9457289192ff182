/*
 * Shows one pass number's rows from the season procedure in the upper grid (qr1) and, for qr1's
 * current row, the rows of that report and team in the lower grid (qrDurchgangSchuetzen).
 * acFilternExecute drives everything: it reopens qr1 for the typed pass number and the active
 * season, reopens the name query and rewrites the title band's comment line. Every change of qr1's
 * current row reopens the lower query through ds1DataChange. A double click in the lower grid puts
 * that row's pass number in the field and filters again. acRingeLoeschenExecute voids qr1's
 * current row after a question. Printing hands qr1 and the name query to the report under the two
 * names registered in the constructor.
 */
#include "AuswertungSchuetze.h"

#include "AuswertungSchuetzeData.h"
#include "Check.h"
#include "DbGrid.h"
#include "DM0.h"
#include "EditableQuery.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "ListBase.h"
#include "NumEdit.h"
#include "Paesse.h"
#include "UserInteraction.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

const QString TfrAuswertungSchutzen::kCaption = QStringLiteral("Auswertung Schützen");
const QString TfrAuswertungSchutzen::kHinweis = QStringLiteral(
    "Folgende Schützen waren im gleichen Durchgang aktiv.    Hinweis: per Doppelklick werten Sie den aktuellen Schützen aus");

namespace {

// Passed to CallPrintReport as the report's base name; kEmailSubject is written into
// ReportEmailSubject before every print.
const QString kReportBaseName = QStringLiteral("AuswertungSchütze");
const QString kEmailSubject = QStringLiteral("Auswertung des Schützen");

// The grid shows the query's rows with editing switched off. Its context menu is built from the
// actions added to the widget itself (ActionsContextMenu), which is why the constructor adds
// acRingeLoeschen to both grids.
DbGrid *ReadOnlyGrid(EditableQuery *query, const QString &name, QWidget *parent)
{
    auto *grid = new DbGrid(parent);
    grid->setObjectName(name);
    grid->setQuery(query);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

// One visible column: the query's column name, its caption, and a width in pixels that serves as a
// lower bound.
struct GridColumn {
    const char *name;
    const char *caption;
    int width;
};

// The upper grid's columns; each name has to match a column of kSqlSchuetzeWettkampfInfo as the
// query reports it. The id columns that query also returns are not listed, so they stay out of the
// layout.
const GridColumn kVerlaufColumns[] = {
    {"WETTKAMPFTAG", "Wettkampftag", 83}, {"DURCHGANGNR", "DurchgangNr", 72}, {"RINGE", "Ringe", 58},
    {"AK", "AK", 20}, {"ST", "ST", 20}, {"MW", "MW", 30}, {"LIGA", "Liga", 196}, {"MANNSCHAFT", "Mannschaft", 193},
    {"GEAENDERT", "Geändert", 50}, {"AENDERUNGSGRUND", "Änderungsgrund", 233}};
// The lower grid's columns, matching kSqlDurchgangSchuetzen.
const GridColumn kSchuetzenColumns[] = {{"PASSNR", "PassNr", 64}, {"SCHUETZE", "Schütze", 227}, {"RINGE", "Ringe", 64},
                                        {"AK", "AK", 27}, {"ST", "ST", 27}, {"MW", "MW", 29}};

// Captions on the query; the widths widened where a caption would not fit in the grid's font.
template <size_t N>
void SetGridColumns(DbGrid *grid, EditableQuery *query, const GridColumn (&columns)[N])
{
    // Widths are measured in the header's font because the header is where the caption is drawn.
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    QVector<std::pair<QString, int>> layout;
    for (const GridColumn &c : columns) {
        const QString caption = QString::fromUtf8(c.caption);
        query->setDisplayLabel(QString::fromUtf8(c.name), caption);
        // The width is the larger of the given width and the caption's advance plus 14 pixels.
        // Example: "AK" with width 20 and an advance of 16 gives max(20, 30) = 30.
        layout.push_back({QString::fromUtf8(c.name), std::max(c.width, metrics.horizontalAdvance(caption) + 14)});
    }
    // The PASSNR column must also be wide enough for the text kLongestPassNr; this is set on every
    // grid the helper lays out.
    grid->setColumnMinimumText(QStringLiteral("PASSNR"), QString::fromLatin1(kLongestPassNr));
    grid->setColumns(layout);
}

// Each listed column is shown as a boolean and made read-only, so the flags cannot be toggled in
// the grid.
void MarkFlags(EditableQuery *query, const QStringList &columns)
{
    for (const QString &c : columns) {
        query->setColumnKind(c, EditableQuery::ColumnKind::Bool);
        query->setColumnReadOnly(c, true);
    }
}

} // namespace

// The queries are created before the grids because ReadOnlyGrid and SetGridColumns bind to them
// and set their display labels.
TfrAuswertungSchutzen::TfrAuswertungSchutzen(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frAuswertungSchutzen"));
    setWindowTitle(kCaption);
    Connection &db = dmH->coTNLX;

    // All three queries share dmH->coTNLX, which is the same connection the voiding in
    // acRingeLoeschenExecute writes through.
    qr1 = new EditableQuery(db, this);
    qr1->setSql(kSqlSchuetzeWettkampfInfo);
    MarkFlags(qr1, {QStringLiteral("AK"), QStringLiteral("ST"), QStringLiteral("MW"), QStringLiteral("GEAENDERT")});
    qrGetSchuetztenName = new EditableQuery(db, this);
    qrGetSchuetztenName->setSql(kSqlSchuetzeName);
    qrDurchgangSchuetzen = new EditableQuery(db, this);
    qrDurchgangSchuetzen->setSql(kSqlDurchgangSchuetzen);
    MarkFlags(qrDurchgangSchuetzen, {QStringLiteral("AK"), QStringLiteral("ST"), QStringLiteral("MW")});

    // Each dataset gets a report name and the fields the report may use. The first dataset walks
    // qr1's rows and the second walks the one-pass name query.
    registerReportDataset(QString::fromUtf8("AuswertungSchütze"), qr1,
                          {QStringLiteral("WETTKAMPFTAG"), QStringLiteral("DURCHGANGNR"), QStringLiteral("RINGE"),
                           QStringLiteral("AK"), QStringLiteral("ST"), QStringLiteral("MW"), QStringLiteral("GEAENDERT"),
                           QStringLiteral("AENDERUNGSGRUND"), QStringLiteral("LIGA"), QStringLiteral("MANNSCHAFT")});
    registerReportDataset(QString::fromUtf8("AuswertungSchützeName"), qrGetSchuetztenName,
                          {QStringLiteral("SCHUETZE"), QStringLiteral("PASS_ID"), QStringLiteral("PASSNR")});

    // The title band.
    auto *band = new QFrame(clientArea());
    band->setObjectName(QStringLiteral("pnTitel"));
    band->setFrameShape(QFrame::StyledPanel);
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, Qt::white);
    band->setPalette(bandPalette);
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(8, 4, 8, 4);
    bandLayout->setSpacing(2);
    lbTitel = new QLabel(QStringLiteral("Informationen über den Wettkampfverlauf des Schützen"), band);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    QFont titleFont = lbTitel->font();
    titleFont.setBold(true);
    // The title is set 1.3 times the label's current point size, in bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lbTitel->setFont(titleFont);
    lbKommentar = new QLabel(QStringLiteral("Schütze"), band);
    lbKommentar->setObjectName(QStringLiteral("lbKommentar"));
    bandLayout->addWidget(lbTitel);
    bandLayout->addWidget(lbKommentar);

    // The tooltip is set only when a hint is given, so actions without one keep the default
    // tooltip.
    auto make = [this](const QString &caption, const QString &name, const QString &hint = QString()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        return a;
    };
    acAbbrechen = make(QStringLiteral("Abbrechen"), QStringLiteral("acAbbrechen"));
    acVorschau = make(QStringLiteral("Vorschau"), QStringLiteral("acVorschau"));
    acDrucken = make(QStringLiteral("Drucken"), QStringLiteral("acDrucken"));
    acEmail = make(QStringLiteral("Email"), QStringLiteral("acEmail"));
    acSuchen = make(QStringLiteral("Suchen"), QStringLiteral("acSuchen"), QStringLiteral("Eine PassNr suchen"));
    acFiltern = make(QStringLiteral("Filtern"), QStringLiteral("acFiltern"), QStringLiteral("Filtert die Daten für den Schützen"));
    acErster = make(QStringLiteral("Erster"), QStringLiteral("acErster"));
    acVorheriger = make(QStringLiteral("Vorheriger"), QStringLiteral("acVorheriger"));
    acNaechster = make(QStringLiteral("Nächster"), QStringLiteral("acNaechster"));
    acLetzter = make(QStringLiteral("Letzter"), QStringLiteral("acLetzter"));
    acRingeLoeschen = make(QStringLiteral("Ringe löschen"), QStringLiteral("acRingeLoeschen"));
    // Left from the keyboard as a dialog is, also when opened over another window.
    SetActionKey(acAbbrechen, QKeySequence(Qt::Key_Escape));
    // Ctrl+Return filters just as Enter does through handleEnterKey.
    SetActionKey(acSuchen, QKeySequence(Qt::CTRL | Qt::Key_F));
    SetActionKey(acFiltern, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acErster, RecordKeySequence(RecordKey::Erster));
    SetActionKey(acVorheriger, RecordKeySequence(RecordKey::Vorheriger));
    SetActionKey(acNaechster, RecordKeySequence(RecordKey::Naechster));
    SetActionKey(acLetzter, RecordKeySequence(RecordKey::Letzter));

    GuardedConnect(acAbbrechen, &QAction::triggered, this, &QWidget::close);
    GuardedConnect(acVorschau, &QAction::triggered, this, [this] { Print(PrintMode::Vorschau); });
    GuardedConnect(acDrucken, &QAction::triggered, this, [this] { Print(PrintMode::Drucken); });
    GuardedConnect(acEmail, &QAction::triggered, this, [this] { Print(PrintMode::Email); });
    GuardedConnect(acSuchen, &QAction::triggered, this, &TfrAuswertungSchutzen::acSuchenExecute);
    GuardedConnect(acFiltern, &QAction::triggered, this, &TfrAuswertungSchutzen::acFilternExecute);
    // Each navigation action does nothing while qr1 is closed. Moving qr1's row emits
    // currentRowChanged, which reopens the lower grid.
    GuardedConnect(acErster, &QAction::triggered, this, [this] { if (qr1->isOpen()) qr1->first(); });
    GuardedConnect(acVorheriger, &QAction::triggered, this, [this] { if (qr1->isOpen()) qr1->prior(); });
    GuardedConnect(acNaechster, &QAction::triggered, this, [this] { if (qr1->isOpen()) qr1->next(); });
    GuardedConnect(acLetzter, &QAction::triggered, this, [this] { if (qr1->isOpen()) qr1->last(); });
    GuardedConnect(acRingeLoeschen, &QAction::triggered, this, &TfrAuswertungSchutzen::acRingeLoeschenExecute);

    mnDrucken = new QMenu(QStringLiteral("Drucken..."), this);
    mnDrucken->setObjectName(QStringLiteral("mnDrucken"));
    mnDrucken->addActions({acVorschau, acDrucken, acEmail});
    // The print submenu goes into the inherited form menu just before acBeenden, with a separator
    // between them.
    mnFormular->insertMenu(acBeenden, mnDrucken);
    mnFormular->insertSeparator(acBeenden);

    tbAuswertung = new QToolBar(QStringLiteral("Auswertung"), clientArea());
    tbAuswertung->setObjectName(QStringLiteral("tbAuswertung"));
    tbAuswertung->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbAuswertung->addAction(acAbbrechen);
    tbAuswertung->addAction(mnDrucken->menuAction());
    // InstantPopup opens the print menu as soon as the toolbar button is pressed, because the menu
    // action itself has no handler.
    if (auto *button = qobject_cast<QToolButton *>(tbAuswertung->widgetForAction(mnDrucken->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    tbAuswertung->addSeparator();
    tbAuswertung->addWidget(new QLabel(QStringLiteral("PassNr:  "), tbAuswertung));
    edPassNr = new TNumEdit(tbAuswertung);
    edPassNr->setObjectName(QStringLiteral("edPassNr"));
    edPassNr->setFixedWidth(90);
    tbAuswertung->addWidget(edPassNr);
    tbAuswertung->addAction(acSuchen);
    tbAuswertung->addAction(acFiltern);
    tbAuswertung->addSeparator();
    tbAuswertung->addActions({acErster, acVorheriger, acNaechster, acLetzter});

    spGrids = new QSplitter(Qt::Vertical, clientArea());
    spGrids->setObjectName(QStringLiteral("spGrids"));
    gr1 = ReadOnlyGrid(qr1, QStringLiteral("gr1"), spGrids);
    SetGridColumns(gr1, qr1, kVerlaufColumns);
    gr1->addAction(acRingeLoeschen);

    auto *lower = new QWidget(spGrids);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    lbSchuetzen = new QLabel(kHinweis, lower);
    lbSchuetzen->setObjectName(QStringLiteral("lbSchuetzen"));
    lbSchuetzen->setAutoFillBackground(true);
    QPalette hintPalette = lbSchuetzen->palette();
    hintPalette.setColor(QPalette::Window, QColor(192, 220, 192));
    lbSchuetzen->setPalette(hintPalette);
    QFont hintFont = lbSchuetzen->font();
    hintFont.setUnderline(true);
    lbSchuetzen->setFont(hintFont);
    lbSchuetzen->setContentsMargins(4, 3, 4, 3);
    gr2 = ReadOnlyGrid(qrDurchgangSchuetzen, QStringLiteral("gr2"), lower);
    SetGridColumns(gr2, qrDurchgangSchuetzen, kSchuetzenColumns);
    gr2->addAction(acRingeLoeschen);
    lowerLayout->addWidget(lbSchuetzen);
    lowerLayout->addWidget(gr2, 1);
    spGrids->addWidget(gr1);
    spGrids->addWidget(lower);
    // The upper grid gets three parts of the height and the lower block two.
    spGrids->setStretchFactor(0, 3);
    spGrids->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(tbAuswertung);
    layout->addWidget(spGrids, 1);

    // The row index from the signal is ignored; ds1DataChange reads qr1's current row itself.
    GuardedConnect(qr1, &EditableQuery::currentRowChanged, this, [this](int) { ds1DataChange(); });
    GuardedConnect(gr2, &DbGrid::rowActivated, this, &TfrAuswertungSchutzen::gr2DblClick);

    // A typed pass number starts with the district.
    const int gauNr = dmH->qrAktiveSaison->isOpen() && dmH->qrAktiveSaison->currentRow() >= 0
                          ? dmH->qrAktiveSaison->value(QStringLiteral("GAUNR")).toInt()
                          : 0;
    // The field starts as the district number followed by "0". For example, GAUNR 7 gives "70".
    // Without an open season row the district is 0, so the field reads "00".
    edPassNr->setText(QString::number(gauNr) + QLatin1Char('0'));
    edPassNr->selectAll();
    edPassNr->setFocus();

    resize(1000, 560);
}

bool TfrAuswertungSchutzen::handleEnterKey(QKeyEvent *event)
{
    // Enter first runs the filter, wrapped by RunGuarded, and then still goes through the base
    // class's handling, whose result is returned.
    RunGuarded([this] { acFilternExecute(); });
    return TfrBaseChild::handleEnterKey(event);
}

void TfrAuswertungSchutzen::acSuchenExecute()
{
    // A result of 0 or below, for example when the selection is cancelled, leaves the field as it
    // was. Searching only fills the field; filtering is a separate step.
    const int passNr = SelectPassNr(kRechtJeder, 0);
    if (passNr > 0)
        edPassNr->SetNumber(passNr);
}

void TfrAuswertungSchutzen::acFilternExecute()
{
    const int passNr = edPassNr->GetNumber();
    // The query is closed before its parameters are rebound, so it reopens with the new pass
    // number and the active season.
    qr1->close();
    qr1->setParam(QStringLiteral("ipassNr"), passNr);
    qr1->setParam(QStringLiteral("isaison_id"), dmH->ActiveSaisonID());
    qr1->open();
    qr1->first();
    qrGetSchuetztenName->close();
    qrGetSchuetztenName->setParam(QStringLiteral("PASSNR"), passNr);
    qrGetSchuetztenName->open();
    // Called directly as well as through the row signal, so the lower query is reopened for the
    // new rows whether or not the current row index changed.
    ds1DataChange();

    QString schuetze;
    QString verein;
    // For an unknown pass number both texts stay empty, giving for example "Schütze 12345-
    // Startberechtigt für ". The club is looked up only when dmCheck has been created.
    if (!qrGetSchuetztenName->isEmpty()) {
        qrGetSchuetztenName->first();
        schuetze = qrGetSchuetztenName->text(QStringLiteral("SCHUETZE"));
        if (dmCheck)
            verein = dmCheck->GetStartberechtigtVerein(qrGetSchuetztenName->value(QStringLiteral("PASS_ID")).toInt());
    }
    lbKommentar->setText(SchuetzeKommentar(passNr, schuetze, verein));
    // repaint draws the new comment at once rather than at the next event-loop pass.
    lbKommentar->repaint();
}

void TfrAuswertungSchutzen::ds1DataChange()
{
    // Without an open query, a current row or any rows, both parameters are bound to 0 instead of
    // reading a value from qr1.
    const bool hasRow = qr1->isOpen() && qr1->currentRow() >= 0 && !qr1->isEmpty();
    qrDurchgangSchuetzen->close();
    qrDurchgangSchuetzen->setParam(QStringLiteral("ergebnisheader_id"), hasRow ? qr1->value(QStringLiteral("ERGEBNISHEADER_ID")) : QVariant(0));
    qrDurchgangSchuetzen->setParam(QStringLiteral("mannschaft_id"), hasRow ? qr1->value(QStringLiteral("MANNSCHAFTID")) : QVariant(0));
    qrDurchgangSchuetzen->open();
}

// The pass number is read by row index from the fetched rows, not from the lower query's current
// row. An index outside the fetched rows is ignored.
void TfrAuswertungSchutzen::gr2DblClick(int row)
{
    if (row < 0 || row >= qrDurchgangSchuetzen->fetchedRows())
        return;
    edPassNr->SetNumber(qrDurchgangSchuetzen->valueAt(row, qrDurchgangSchuetzen->columnIndex(QStringLiteral("PASSNR"))).toInt());
    // Filtering replaces both grids with the clicked shooter's season.
    acFilternExecute();
}

void TfrAuswertungSchutzen::acRingeLoeschenExecute()
{
    // Always the history's row, whichever grid the menu came from: the question names it.
    if (!qr1->isOpen() || qr1->isEmpty() || qr1->currentRow() < 0)
        return;
    // The id comes from qr1's current row. RingeLoeschenZiel returns an empty text when no row has
    // that id, and the method then stops without asking.
    const int id = qr1->value(QStringLiteral("ERGEBNISMELDUNG_ID")).toInt();
    const QString ziel = RingeLoeschenZiel(dmH->coTNLX, id);
    if (ziel.isEmpty())
        return;
    QString grund;
    // Cancelling the reason dialog leaves the data unchanged. The length limit shown in the prompt
    // is enforced by RingeLoeschen, which throws before writing a longer reason.
    if (!Ui().getText(QStringLiteral("Ringe löschen "),
                      ziel + QStringLiteral("\n\nGrund für das löschen der Ringe (höchstens %1 Zeichen)").arg(kAenderungsgrundLaenge),
                      grund))
        return;
    RingeLoeschen(dmH->coTNLX, id, grund);
    // The row is re-read after the update so the grid shows 0 rings, the GEAENDERT flag and the
    // reason.
    qr1->refresh();
    // The history has no key link (it reads a procedure): find the voided row by hand.
    qr1->fetchAll();
    // A linear scan over all fetched rows for the voided id; the first match becomes current. If
    // no row matches, the current row stays where the refresh left it.
    const int idColumn = qr1->columnIndex(QStringLiteral("ERGEBNISMELDUNG_ID"));
    for (int row = 0; row < qr1->fetchedRows(); ++row) {
        if (qr1->valueAt(row, idColumn).toInt() == id) {
            qr1->setCurrentRow(row);
            break;
        }
    }
}

void TfrAuswertungSchutzen::Print(PrintMode mode)
{
    // ReportEmailSubject is set before every print so the e-mail mode uses this window's subject.
    ReportEmailSubject = kEmailSubject;
    CallPrintReport(rfAuswertungSchuetze, mode, this, kReportBaseName);
}

int ShowAuswertungSchuetzeFenster(int passNr)
{
    // The window is owned by the unique_ptr and deleted when the function returns, after the modal
    // loop has ended.
    auto window = std::make_unique<TfrAuswertungSchutzen>();
    window->edPassNr->SetNumber(passNr);
    // The filter runs before the window is shown, so it opens already filled for passNr.
    window->acFilternExecute();
    return window->showModal();
}

TfrAuswertungSchutzen *ShowAuswertungSchuetzeListe()
{
    // Opened through ShowChildForm with the right kRechtJeder; the constructor's district prefix
    // remains in the field.
    return ShowChildForm<TfrAuswertungSchutzen>(kRechtJeder);
}
