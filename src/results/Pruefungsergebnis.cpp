/*
 * Shows the messages of the last check run in a grid of number, level icon and text, and lets a
 * selected message open the shooter evaluation for its pass number through a replaceable opener.
 * The constructor builds the grid, actions, menu and toolbar, then fills the grid at once from
 * dmCheck's message list. m_passNrs holds each shown message's pass number in grid order, so
 * PassNrOfRow maps the current row back to it. Row heights follow the wrapped message text and are
 * recomputed whenever the message column or the viewport changes size. ShowPruefungsergebnis
 * either opens a new window or refreshes the active one.
 */
#include "Pruefungsergebnis.h"

#include "AuswertungSchuetze.h"

#include "Check.h"
#include "GuardedConnect.h"
#include "ListBase.h"
#include "ReportFormular.h"
#include "WindowOpeners.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

AuswertungSchuetzeOpener &AuswertungOpener()
{
    // Function-local static, set to the default opener on the first call.
    // SetAuswertungSchuetzeOpener assigns through the returned reference, so every later call sees
    // the replacement, including an empty one.
    static AuswertungSchuetzeOpener opener = ShowAuswertungSchuetzeFenster;
    return opener;
}

// The message broken at its own line breaks, whatever their kind.
QStringList MessageLines(const QString &text)
{
    QString lines = text;
    // Pairs are replaced before lone carriage returns, so "a\r\nb" gives "a\nb" and not "a\n\nb".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty text still gives one empty line.
    return lines.split(QLatin1Char('\n'));
}

} // namespace

void SetAuswertungSchuetzeOpener(AuswertungSchuetzeOpener opener)
{
    AuswertungOpener() = std::move(opener);
}

bool HasAuswertungSchuetze()
{
    // An empty std::function converts to false.
    return bool(AuswertungOpener());
}

int ShowAuswertungSchuetze(int passNr)
{
    // Without an opener nothing is called and 0 is returned.
    return HasAuswertungSchuetze() ? AuswertungOpener()(passNr) : 0;
}

// ---------------------------------------------------------------- drawing

QImage TPruefungsergebnisDelegate::LevelIcon(int level)
{
    // kMsgFehler gives the critical icon and kMsgWarnung the warning icon; any other level falls
    // through to the information icon.
    const QStyle::StandardPixmap kind = level == kMsgFehler ? QStyle::SP_MessageBoxCritical
                                        : level == kMsgWarnung ? QStyle::SP_MessageBoxWarning
                                                               : QStyle::SP_MessageBoxInformation;
    // Converted to a QImage because DrawBitmapFit takes an image.
    return QApplication::style()->standardIcon(kind).pixmap(24, 24).toImage();
}

void TPruefungsergebnisDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // Only "Typ" cells of real messages carry a level under Qt::UserRole. The empty placeholder
    // row has none and falls through to default painting.
    const QVariant level = index.data(Qt::UserRole);
    if (index.column() == TfrPruefungsergebnis::colTyp && level.isValid()) {
        // The background is painted by hand so that a selected row stays highlighted behind the
        // icon.
        painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? option.palette.highlight()
                                                                               : option.palette.base());
        DrawBitmapFit(LevelIcon(level.toInt()), *painter, option.rect, 4, false);
        return;
    }
    if (index.column() == TfrPruefungsergebnis::colMeldung) {
        // Saved because the pen is changed for the text colour.
        painter->save();
        painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? option.palette.highlight()
                                                                               : option.palette.base());
        painter->setPen((option.state & QStyle::State_Selected) ? option.palette.highlightedText().color()
                                                                : option.palette.text().color());
        // Normalises the line breaks so that drawText sees only '\n'. fitRowHeights measures the
        // same string, so the drawn text fits the row.
        const QString text = MessageLines(index.data().toString()).join(QLatin1Char('\n'));
        // A line longer than the column wraps: the row is as high as the wrapped text.
        painter->drawText(option.rect.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->restore();
        return;
    }
    // "Nr" and the fixed first column use the default painting.
    QStyledItemDelegate::paint(painter, option, index);
}

// ---------------------------------------------------------------- the window

const QString TfrPruefungsergebnis::kReportTitle = QStringLiteral("Prüfungsergebnis");

TfrPruefungsergebnis::TfrPruefungsergebnis(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frPruefungsergebnis"));
    setWindowTitle(QStringLiteral("frPrüfungsergebnis"));

    // Starts with one row, so an empty result still shows a grid line.
    sgPruefungsergebnis = new QTableWidget(1, 4, clientArea());
    sgPruefungsergebnis->setObjectName(QStringLiteral("sgPruefungsergebnis"));
    sgPruefungsergebnis->setHorizontalHeaderLabels({QString(), QStringLiteral("Nr"), QStringLiteral("Typ"), QStringLiteral("Meldung")});
    sgPruefungsergebnis->verticalHeader()->setVisible(false);
    // This default applies to the placeholder row; message rows get their heights in
    // fitRowHeights.
    sgPruefungsergebnis->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgPruefungsergebnis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPruefungsergebnis->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPruefungsergebnis->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate is parented to the grid and is destroyed with it.
    sgPruefungsergebnis->setItemDelegate(new TPruefungsergebnisDelegate(sgPruefungsergebnis));
    // Pixel widths in column order colFixed, colNr, colTyp, colMeldung. The last one is only a
    // starting value, because that column stretches.
    const int widths[] = {12, 45, 64, 606};
    for (int c = 0; c < 4; ++c)
        sgPruefungsergebnis->setColumnWidth(c, widths[c]);
    // The messages take the width the window has.
    sgPruefungsergebnis->horizontalHeader()->setSectionResizeMode(colMeldung, QHeaderView::Stretch);
    // Sends the viewport's resize events to eventFilter.
    sgPruefungsergebnis->viewport()->installEventFilter(this);
    // The grid's context menu lists the grid's own actions; only acAuswertungSchuetzen is added to
    // it.
    sgPruefungsergebnis->setContextMenuPolicy(Qt::ActionsContextMenu);
    GuardedConnect(sgPruefungsergebnis->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) {
                // A new message-column width changes where the text wraps, so the rows are
                // measured again.
                if (column == colMeldung)
                    fitRowHeights();
            });
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sgPruefungsergebnis);

    auto make = [this](const QString &caption, const QString &name) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        return a;
    };
    acPruefungStarten = make(QStringLiteral("Prüfung starten"), QStringLiteral("acPruefungStarten"));
    acVorschau = make(QStringLiteral("Vorschau"), QStringLiteral("acVorschau"));
    acDrucken = make(QStringLiteral("Drucken"), QStringLiteral("acDrucken"));
    acEmail = make(QStringLiteral("Email"), QStringLiteral("acEmail"));
    acAuswertungSchuetzen = make(QStringLiteral("Auswertung Schütze"), QStringLiteral("acAuswertungSchuetzen"));
    // As in the result entry.
    acAuswertungSchuetzen->setShortcut(QKeySequence(Qt::Key_F4));
    GuardedConnect(acPruefungStarten, &QAction::triggered, this, &TfrPruefungsergebnis::acPruefungStartenExecute);
    GuardedConnect(acVorschau, &QAction::triggered, this, [this] { Print(PrintMode::Vorschau); });
    GuardedConnect(acDrucken, &QAction::triggered, this, [this] { Print(PrintMode::Drucken); });
    GuardedConnect(acEmail, &QAction::triggered, this, [this] { Print(PrintMode::Email); });
    GuardedConnect(acAuswertungSchuetzen, &QAction::triggered, this, &TfrPruefungsergebnis::acAuswertungSchuetzenExecute);

    mnDrucken = new QMenu(QStringLiteral("Drucken..."), this);
    mnDrucken->addActions({acVorschau, acDrucken, acEmail});
    // Inserted before acBeenden so that quitting stays the last entry of the menu.
    mnFormular->insertAction(acBeenden, acPruefungStarten);
    mnFormular->insertMenu(acBeenden, mnDrucken);
    mnFormular->insertSeparator(acBeenden);
    tbPruefung = addToolBar(QStringLiteral("Prüfung"));
    tbPruefung->setObjectName(QStringLiteral("tbPruefung"));
    tbPruefung->addAction(mnDrucken->menuAction());
    tbPruefung->addAction(acAuswertungSchuetzen);
    sgPruefungsergebnis->addAction(acAuswertungSchuetzen);

    resize(780, 420);
    // Fills the grid during construction, so a new window shows the current messages at once.
    acPruefungStartenExecute();
}

void TfrPruefungsergebnis::clearGrid()
{
    // clearContents deletes the items but keeps the row count. The grid is then cut back to one
    // empty row of default height.
    sgPruefungsergebnis->clearContents();
    sgPruefungsergebnis->setRowCount(1);
    sgPruefungsergebnis->setRowHeight(0, kRowHeight);
    // With this cleared, PassNrOfRow returns -1 for the placeholder row and fitRowHeights skips
    // it.
    m_passNrs.clear();
}

void TfrPruefungsergebnis::acPruefungStartenExecute()
{
    clearGrid();
    const std::vector<TMsgItem> none;
    // Without a check module the list is empty and the single placeholder row stays.
    const std::vector<TMsgItem> &items = dmCheck ? dmCheck->MsgItems : none;
    // Three messages give three rows; no messages still give one row.
    sgPruefungsergebnis->setRowCount(std::max<int>(1, int(items.size())));
    for (size_t i = 0; i < items.size(); ++i) {
        const TMsgItem &item = items[i];
        const int row = int(i);
        // The shown number is 1-based: row 0 shows "1".
        sgPruefungsergebnis->setItem(row, colNr, new QTableWidgetItem(QString::number(row + 1)));
        auto *typ = new QTableWidgetItem;
        typ->setData(Qt::UserRole, int(item.MsgTyp));
        sgPruefungsergebnis->setItem(row, colTyp, typ);
        sgPruefungsergebnis->setItem(row, colMeldung, new QTableWidgetItem(item.Text));
        // Index i of m_passNrs belongs to grid row i.
        m_passNrs.push_back(item.PassNr);
    }
    fitRowHeights();
    // The evaluation action depends on whether any message was loaded.
    updateActions();
}

void TfrPruefungsergebnis::fitRowHeights()
{
    const QFontMetrics metrics(sgPruefungsergebnis->font());
    // The 4 pixels match the 2-pixel side insets in paint. The floor of 1 keeps the measuring
    // width positive even for a collapsed column.
    const int width = std::max(1, sgPruefungsergebnis->columnWidth(colMeldung) - 4);
    // Only rows with a message are sized; the placeholder row keeps kRowHeight.
    for (int row = 0; row < int(m_passNrs.size()); ++row) {
        const QTableWidgetItem *item = sgPruefungsergebnis->item(row, colMeldung);
        const QString text = item ? MessageLines(item->text()).join(QLatin1Char('\n')) : QString();
        // The tall rectangle leaves the height unbounded, and the +2 covers the 1-pixel top and
        // bottom insets. A single 15-pixel line gives 17, raised to 27; two such lines give 32.
        const int height = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height() + 2;
        sgPruefungsergebnis->setRowHeight(row, std::max(height, kMinMessageRowHeight));
    }
}

void TfrPruefungsergebnis::updateActions()
{
    // Enabled only when an opener exists and at least one message is shown.
    acAuswertungSchuetzen->setEnabled(HasAuswertungSchuetze() && !m_passNrs.empty());
    const bool canPrint = HasPrintReportHook();
    for (QAction *a : {acVorschau, acDrucken, acEmail})
        a->setEnabled(canPrint);
}

int TfrPruefungsergebnis::PassNrOfRow(int row) const
{
    // currentRow() is -1 when no row is current, and the placeholder row has no entry in
    // m_passNrs; both give -1.
    return row >= 0 && row < int(m_passNrs.size()) ? m_passNrs[size_t(row)] : -1;
}

void TfrPruefungsergebnis::Print(PrintMode mode)
{
    // The subject is set before CallPrintReport runs the chosen mode, so that Email uses the
    // report title.
    ReportEmailSubject = kReportTitle;
    CallPrintReport(rfPruefungsergebnis, mode, this, kReportTitle);
}

void TfrPruefungsergebnis::acAuswertungSchuetzenExecute()
{
    // The row of an empty list belongs to no message.
    const int passNr = PassNrOfRow(sgPruefungsergebnis->currentRow());
    if (passNr < 0)
        return;
    ShowAuswertungSchuetze(passNr);
}

bool TfrPruefungsergebnis::eventFilter(QObject *watched, QEvent *event)
{
    // The message column follows the window's width once the header has laid it out anew.
    if (event->type() == QEvent::Resize && sgPruefungsergebnis && watched == sgPruefungsergebnis->viewport())
        QMetaObject::invokeMethod(this, &TfrPruefungsergebnis::fitRowHeights, Qt::QueuedConnection);
    // The event is passed on, not consumed, so the viewport still handles its resize.
    return TfrBaseChild::eventFilter(watched, event);
}

void TfrPruefungsergebnis::closeEvent(QCloseEvent *event)
{
    // The base class decides whether the close is accepted. The grid is emptied only when the
    // window really closes.
    TfrBaseChild::closeEvent(event);
    if (event->isAccepted())
        clearGrid();
}

namespace {
// The list is read at once: the focus in its grid, on the first message.
TfrPruefungsergebnis *Focused(TfrPruefungsergebnis *window)
{
    QTableWidget *grid = window->sgPruefungsergebnis;
    // With no current cell, row 0 is chosen; clearGrid guarantees that row 0 exists.
    if (grid->currentRow() < 0)
        grid->setCurrentCell(0, TfrPruefungsergebnis::colMeldung);
    grid->setFocus(Qt::OtherFocusReason);
    return window;
}
} // namespace

TfrPruefungsergebnis *ShowPruefungsergebnis()
{
    if (auto *window = ShowChildForm<TfrPruefungsergebnis>(10))
        return Focused(window);
    // The open window came to the front: it shows this run's messages, not the last one's.
    if (!MdiArea())
        return nullptr;
    for (QMdiSubWindow *sub : MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        // Only a result window that is the active subwindow is refreshed. If another window is
        // active, nullptr is returned.
        if (auto *window = qobject_cast<TfrPruefungsergebnis *>(sub->widget()); window && sub == MdiArea()->activeSubWindow()) {
            window->acPruefungStartenExecute();
            return Focused(window);
        }
    }
    return nullptr;
}
