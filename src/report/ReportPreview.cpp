/*
 * Shows a prepared report in a dialog one page at a time, with an optional column of page
 * thumbnails, and offers printing and export to PDF, HTML and Excel. ReportPageView paints a
 * single page at a zoom and sizes itself to the page inside a scroll area. ReportPreview holds the
 * current page index and routes the tool bar, the zoom box and the thumbnail list through showPage
 * and setZoom. The constructor builds its parts in a fixed order because showPage needs the page
 * label from the tool bar and the thumbnail rows. Exports go through exportTo, which writes to a
 * preset file name or asks for one, then announces the written file and opens it.
 */
#include "ReportPreview.h"

#include "GuardedConnect.h"
#include "ReportExport.h"
#include "ReportPainter.h"
#include "ReportPrint.h"
#include "UserInteraction.h"
#include "WexllibUi.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr double kMmPerInch = 25.4;
constexpr int kThumbnailWidth = 110;
// These become the fixed entries of the zoom box; index 2, which is 100 %, is selected first.
const double kZoomSteps[] = {0.5, 0.75, 1.0, 1.5, 2.0};
} // namespace

// ---------------------------------------------------------------- page view

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills the whole widget with white before it draws the page.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ReportPageView::setPage(const PreparedPage *page)
{
    m_page = page;
    updateGeometry();
    // The view is resized to the page's size at the current zoom, and the scroll area scrolls over
    // it.
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(double zoom)
{
    // Zoom is kept between 0.1 and 8, so repeated zooming in or out stops at these limits.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    update();
}

double ReportPageView::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / kMmPerInch;
}

QSize ReportPageView::sizeHint() const
{
    if (!m_page)
        return QSize(100, 100);
    const QSizeF mm = m_page->sizeMm();
    // For example, an A4 page 210 mm wide at zoom 1 and 96 dpi gives 210 x 3.78 = 793.7, rounded
    // up to 794 pixels.
    return QSize(qCeil(mm.width() * pixelsPerMm()), qCeil(mm.height() * pixelsPerMm()));
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_page)
        PaintReportPage(painter, *m_page, pixelsPerMm());
}

// ---------------------------------------------------------------- preview window

ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent, Thumbnails thumbnails)
    : QDialog(parent)
    , m_report(report)
{
    // Without a report title, the window caption is just the word for preview.
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Vorschau") : QStringLiteral("Vorschau - ") + report.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 800);

    m_view = new ReportPageView;
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *body = new QHBoxLayout;
    if (thumbnails == Thumbnails::Shown) {
        m_thumbnails = new QListWidget;
        m_thumbnails->setObjectName(QStringLiteral("lstThumbnails"));
        m_thumbnails->setViewMode(QListView::IconMode);
        m_thumbnails->setFlow(QListView::TopToBottom);
        m_thumbnails->setMovement(QListView::Static);
        m_thumbnails->setFixedWidth(kThumbnailWidth + 40);
        GuardedConnect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
            // showPage sets m_page before it selects the row, so the signal caused by that
            // selection does not run showPage a second time.
            if (row >= 0 && row != m_page)
                showPage(row);
        });
        body->addWidget(m_thumbnails);
    }
    body->addWidget(m_scroll, 1);
    // The layout has to exist before buildActions, which adds the tool bar to it, and before the
    // body is added, so the tool bar sits above the pages.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildActions();
    layout->addLayout(body, 1);
    // Thumbnails are built before showPage(0) so that it can select the first row.
    if (m_thumbnails)
        buildThumbnails();
    showPage(0);
    // Wide enough for the whole tool bar ("Schließen" last), yet on the screen.
    resize(std::max(width(), layout->sizeHint().width()), height());
    PlaceOnScreen(this);
}

QAction *ReportPreview::addAction(const QString &name, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    // The tool bar shows pictures: its tooltips name the keys.
    if (!key.isEmpty())
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
    // Registering the action on the dialog makes its shortcut work even when the tool bar does not
    // have focus.
    QWidget::addAction(action);
    return action;
}

void ReportPreview::buildActions()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbPreview"));
    const auto add = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = addAction(name, text, key);
        GuardedConnect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    add(QStringLiteral("actPrint"), QStringLiteral("Drucken"), QKeySequence::Print, [this] { printReport(); });
    add(QStringLiteral("actExportPdf"), QStringLiteral("PDF"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { exportPdf(); });
    add(QStringLiteral("actExportHtml"), QStringLiteral("HTML"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { exportHtml(); });
    add(QStringLiteral("actExportXlsx"), QStringLiteral("Excel"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), [this] { exportXlsx(); });
    bar->addSeparator();
    add(QStringLiteral("actFirstPage"), QStringLiteral("Erste Seite"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(0); });
    // showPage clamps the index, so Prior on the first page and Next on the last page leave the
    // page as it is.
    add(QStringLiteral("actPriorPage"), QStringLiteral("Vorige Seite"), QKeySequence(Qt::Key_PageUp), [this] { showPage(m_page - 1); });
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageLabel);
    add(QStringLiteral("actNextPage"), QStringLiteral("Nächste Seite"), QKeySequence(Qt::Key_PageDown), [this] { showPage(m_page + 1); });
    add(QStringLiteral("actLastPage"), QStringLiteral("Letzte Seite"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(m_report.pageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("actZoomOut"), QStringLiteral("Verkleinern"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    for (double step : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(qRound(step * 100)), step);
    // The two fit entries carry no data, and zoomChosen tells them apart from the fixed steps by
    // that.
    m_zoomBox->addItem(QStringLiteral("Seitenbreite"));
    m_zoomBox->addItem(QStringLiteral("Ganze Seite"));
    m_zoomBox->setCurrentIndex(2);
    GuardedConnect(m_zoomBox, &QComboBox::activated, this, [this](int index) { zoomChosen(index); });
    bar->addWidget(m_zoomBox);
    add(QStringLiteral("actZoomIn"), QStringLiteral("Vergrößern"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    bar->addSeparator();
    add(QStringLiteral("actClose"), QStringLiteral("Schließen"), QKeySequence(Qt::Key_Escape), [this] { reject(); });
    static_cast<QVBoxLayout *>(layout())->addWidget(bar);
}

void ReportPreview::buildThumbnails()
{
    // The thumbnail box is 110 x 160 pixels, since 110 x 1.45 = 159.5 rounds to 160.
    const int height = qRound(kThumbnailWidth * 1.45);
    m_thumbnails->setIconSize(QSize(kThumbnailWidth, height));
    for (int i = 0; i < m_report.pageCount(); ++i) {
        const PreparedPage &page = m_report.pages[static_cast<size_t>(i)];
        const QSizeF mm = page.sizeMm();
        // The smaller ratio makes the page fit the box; for A4 portrait, min(110/210, 160/297) =
        // 0.524 gives a 110 x 156 image, and for landscape, 297 x 210 mm gives 110 x 78.
        const double pixelsPerMm = std::min(kThumbnailWidth / mm.width(), height / mm.height());
        QImage image(qCeil(mm.width() * pixelsPerMm), qCeil(mm.height() * pixelsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintReportPage(painter, page, pixelsPerMm);
        painter.end();
        m_thumbnails->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString::number(i + 1)));
    }
}

// A non-empty name here makes exportTo write to that file without asking.
void ReportPreview::setExportFileNames(const QString &pdf, const QString &html, const QString &xlsx)
{
    m_pdfFile = pdf;
    m_htmlFile = html;
    m_xlsxFile = xlsx;
}

// These names are only offered as defaults in the save dialog.
void ReportPreview::setOfferedFileNames(const QString &pdf, const QString &html, const QString &xlsx)
{
    m_offeredPdf = pdf;
    m_offeredHtml = html;
    m_offeredXlsx = xlsx;
}

void ReportPreview::showPage(int index)
{
    const int count = m_report.pageCount();
    // The upper limit never falls below 0, so an empty report keeps index 0 and the view gets no
    // page.
    m_page = std::clamp(index, 0, std::max(0, count - 1));
    m_view->setPage(count > 0 ? &m_report.pages[static_cast<size_t>(m_page)] : nullptr);
    // An empty report shows page 0 of 0.
    m_pageLabel->setText(QStringLiteral("Seite %1 von %2").arg(count > 0 ? m_page + 1 : 0).arg(count));
    if (m_thumbnails && m_thumbnails->currentRow() != m_page && count > 0)
        m_thumbnails->setCurrentRow(m_page);
    // A new page always starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
}

void ReportPreview::zoomChosen(int index)
{
    const QVariant step = m_zoomBox->itemData(index);
    if (step.isValid())
        setZoom(step.toDouble());
    else
        fit(index == m_zoomBox->count() - 1);
}

void ReportPreview::fit(bool wholePage)
{
    if (m_report.pages.empty())
        return;
    const QSizeF mm = m_report.pages[static_cast<size_t>(m_page)].sizeMm();
    // The room is the viewport minus a 4-pixel margin, and perMm is pixels per millimetre at zoom
    // 1.
    const QSize room = m_scroll->viewport()->size() - QSize(4, 4);
    const double perMm = m_view->logicalDpiX() / kMmPerInch;
    double zoom = room.width() / (mm.width() * perMm);
    if (wholePage)
        zoom = std::min(zoom, room.height() / (mm.height() * perMm));
    setZoom(zoom);
}

bool ReportPreview::printReport()
{
    // Printing to a file does not need an installed printer.
    if (m_printOptions.outputFile.isEmpty() && !PrinterInstalled()) {
        Ui().information(kNoPrinterNotice);
        return false;
    }
    const bool ok = PrintReport(m_report, m_printOptions, this);
    if (ok)
        m_printed = true;
    else if (!m_printOptions.showDialog)
        Ui().error(QStringLiteral("Der Bericht konnte nicht gedruckt werden."));
    return ok;
}

bool ReportPreview::exportTo(const QString &preset, const QString &offered, const QString &title, const QString &filter,
                             const QStringList &extensions, ReportFileWriter write)
{
    // With a preset name there is no dialog and no extension check, and the name is used as given.
    QString file = preset;
    if (file.isEmpty()) {
        // The dialog opens in the offered file's folder only when that folder exists.
        if (!offered.isEmpty())
            QDir().mkpath(offered.endsWith(QLatin1Char('/')) ? offered : QFileInfo(offered).absolutePath());
        file = Ui().getSaveFileName(title, offered, filter);
        if (file.isEmpty())
            return false;
        const bool hasExtension = std::any_of(extensions.begin(), extensions.end(), [&file](const QString &e) {
            return file.endsWith(e, Qt::CaseInsensitive);
        });
        if (!hasExtension)
            file += extensions.first();
    }
    // The target folder is created first, since a preset name may point to a folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // WriteReportFile returns an error text, and an empty text means the file was written.
    if (const QString failure = WriteReportFile(write, m_report, file); !failure.isEmpty()) {
        Ui().error(failure);
        return false;
    }
    // fileWritten is emitted before the file is opened with the system's handler.
    emit fileWritten(file);
    Ui().shellOpen(file);
    return true;
}

bool ReportPreview::exportPdf()
{
    return exportTo(m_pdfFile, m_offeredPdf, QStringLiteral("Als PDF speichern"), QStringLiteral("PDF-Dateien (*.pdf)"),
                    {QStringLiteral(".pdf")}, &ExportPdf);
}

bool ReportPreview::exportHtml()
{
    // Both .htm and .html are accepted, and a name without either gets .htm.
    return exportTo(m_htmlFile, m_offeredHtml, QStringLiteral("Als HTML speichern"),
                    QStringLiteral("HTML-Dateien (*.htm *.html)"), {QStringLiteral(".htm"), QStringLiteral(".html")},
                    &ExportHtml);
}

bool ReportPreview::exportXlsx()
{
    return exportTo(m_xlsxFile, m_offeredXlsx, QStringLiteral("Als Excel-Datei speichern"),
                    QStringLiteral("Excel-Dateien (*.xlsx)"), {QStringLiteral(".xlsx")}, &ExportXlsx);
}
