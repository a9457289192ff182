#pragma once

#include "PreparedReport.h"
#include "Report.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ReportPageView;

// The template designer: bands and objects as a tree, a property panel, a live preview and the
// template's XML as text. It edits a copy of the report's template; saving writes the report's
// file and hands the saved template back to the report. The report's datasets and variables feed
// the preview; datasets the report lacks are filled with sample rows.
// Editors and actions carry object names ("edText", "sbX", "actSave", ...) for tests.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesigner(Report &report, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    const ReportTemplate &currentTemplate() const { return m_tpl; }
    bool isModified() const { return m_modified; }
    const PreparedReport &preview() const { return m_prepared; }
    QString previewError() const;

    // Selects the tree entry of the named object or band; false when there is none.
    bool selectByName(const QString &name);
    bool save();
    // Takes over the XML tab's text; false (with the error shown) when it is no valid template.
    bool applyXml();
    void updatePreview();

protected:
    void reject() override;

private:
    struct Node {
        int page = -1;
        std::vector<ReportBand> *bands = nullptr; // the list holding the band
        ReportBand *band = nullptr;
        ReportObject *object = nullptr;
        ReportFontSpec outer; // font settings around the entry
    };

    void buildUi();
    void buildActions(class QToolBar *bar);
    QWidget *buildProperties();
    void rebuildTree();
    void addBands(QTreeWidgetItem *parent, int page, std::vector<ReportBand> &bands, const ReportFontSpec &outer);
    QString label(const Node &node) const;
    const Node *currentNode() const;
    void showProperties();
    void setRowsVisible(bool object, bool text, bool band);
    void propertyChanged(const std::function<void(Node &)> &apply);
    void changed();
    void fillSampleData(Report &preview);
    void tabChanged(int index);
    void deleteCurrent();
    void addText();
    void addPage();
    void showPreviewPage(int page);

    Report &m_report;
    ReportTemplate m_tpl;
    bool m_modified = false;
    bool m_xmlEdited = false;
    bool m_loading = false;
    PreparedReport m_prepared;
    QString m_previewError;
    std::vector<std::unique_ptr<MemoryDataset>> m_samples;
    QHash<QTreeWidgetItem *, Node> m_nodes;

    QTreeWidget *m_tree = nullptr;
    QFormLayout *m_form = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr, *m_height = nullptr, *m_size = nullptr;
    QLineEdit *m_font = nullptr, *m_visible = nullptr, *m_format = nullptr, *m_dataset = nullptr, *m_condition = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr;
    QComboBox *m_align = nullptr;
    QTabWidget *m_tabs = nullptr;
    ReportPageView *m_view = nullptr;
    QSpinBox *m_previewPage = nullptr;
    QLabel *m_previewLabel = nullptr;
    QPlainTextEdit *m_xml = nullptr;
    QTimer *m_previewTimer = nullptr;
};
