#pragma once

#include "PreparedReport.h"
#include "ReportPrint.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;

// Shows one prepared page at a zoom factor (1.0: true size on the screen).
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const PreparedPage *page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double pixelsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PreparedPage *m_page = nullptr;
    double m_zoom = 1.0;
};

// The preview window: page thumbnails (where asked for), zoom, paging, printing and the three
// file exports. Its actions carry object names ("actNextPage", "actExportPdf", ...) for keyboard
// and tests.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum class Thumbnails { Shown, None };

    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr, Thumbnails thumbnails = Thumbnails::Shown);

    // Printer and whether printing shows the printer dialog first.
    void setPrintOptions(const PrintOptions &options) { m_printOptions = options; }
    // Preset file names of the export buttons (missing folders are created); an empty name asks
    // for one. A written file is opened.
    void setExportFileNames(const QString &pdf, const QString &html, const QString &xlsx);
    // The names the save dialog offers where no name is preset; a chosen name without the
    // export's extension gets it.
    void setOfferedFileNames(const QString &pdf, const QString &html, const QString &xlsx);

    int currentPage() const { return m_page; }
    void showPage(int index);
    double zoom() const;
    void setZoom(double zoom);
    // True once the report was printed from this window.
    bool printed() const { return m_printed; }

signals:
    // A file was written by one of the exports.
    void fileWritten(const QString &path);

public slots:
    bool printReport();
    bool exportPdf();
    bool exportHtml();
    bool exportXlsx();

private:
    void buildActions();
    void buildThumbnails();
    QAction *addAction(const QString &name, const QString &text, const QKeySequence &key);
    void zoomChosen(int index);
    void fit(bool wholePage);
    bool exportTo(const QString &preset, const QString &offered, const QString &title, const QString &filter,
                  const QStringList &extensions, bool (*write)(const PreparedReport &, const QString &));

    PreparedReport m_report;
    PrintOptions m_printOptions;
    QString m_pdfFile, m_htmlFile, m_xlsxFile;
    QString m_offeredPdf, m_offeredHtml, m_offeredXlsx;
    int m_page = 0;
    bool m_printed = false;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QListWidget *m_thumbnails = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
};
