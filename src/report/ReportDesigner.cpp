/*
 * A dialog that edits a copy of a report's template and hands it back to the report only on save.
 * A tree lists pages, bands and objects; m_nodes maps each tree item to a Node holding raw
 * pointers into that copy, so every change that adds or removes elements must call rebuildTree
 * before those pointers are used again. The property form writes into the selected Node through
 * propertyChanged, while m_loading and signal blockers keep the form's own refills from counting
 * as edits. Each edit restarts a short timer whose timeout lays out a preview with sample rows for
 * datasets the report lacks. An XML tab shows the template as text and parses edits back into it.
 */
#include "ReportDesigner.h"

#include "Errors.h"
#include "GuardedConnect.h"
#include "ReportExpression.h"
#include "ReportPreview.h"
#include "ReportTemplateReader.h"
#include "UserInteraction.h"
#include "WexllibUi.h"
#include "Wexllib.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Each edit restarts this single-shot timer, so a burst of changes (typing in the text field)
// produces one preview once input has paused for this long.
constexpr int kPreviewDelayMs = 250;
// Number of rows each generated sample dataset gets, enough to show repeated data bands.
constexpr int kSampleRows = 3;

// German label for the tree; an unlisted value yields an empty string.
QString BandKindText(ReportBandKind kind)
{
    switch (kind) {
    case ReportBandKind::ReportTitle:
        return QStringLiteral("Berichtskopf");
    case ReportBandKind::PageHeader:
        return QStringLiteral("Seitenkopf");
    case ReportBandKind::ColumnHeader:
        return QStringLiteral("Spaltenkopf");
    case ReportBandKind::Data:
        return QStringLiteral("Daten");
    case ReportBandKind::Group:
        return QStringLiteral("Gruppe");
    case ReportBandKind::Header:
        return QStringLiteral("Kopf");
    case ReportBandKind::Footer:
        return QStringLiteral("Fuß");
    case ReportBandKind::Table:
        return QStringLiteral("Tabelle");
    case ReportBandKind::Summary:
        return QStringLiteral("Zusammenfassung");
    case ReportBandKind::PageFooter:
        return QStringLiteral("Seitenfuß");
    }
    return QString();
}

QString ObjectKindText(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("Text");
    case ReportObjectKind::Line:
        return QStringLiteral("Linie");
    case ReportObjectKind::Rect:
        return QStringLiteral("Rechteck");
    case ReportObjectKind::Picture:
        return QStringLiteral("Bild");
    }
    return QString();
}

// With a negative minimum the box shows "automatisch" while it stands at that minimum, so width
// and height use -1 for an automatic size; all boxes reach up to 2000 mm in steps of 0.5.
QDoubleSpinBox *LengthBox(const QString &name, double minimum)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, 2000);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    if (minimum < 0)
        box->setSpecialValueText(QStringLiteral("automatisch"));
    return box;
}

QLineEdit *LineEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

// Dataset names and the fields the template reads of each, for the sample rows.
using References = std::map<QString, std::pair<QString, QStringList>>;

// Keys are lower-case, so "Gaue" and "gaue" share one entry; the spelling met first is kept as the
// dataset name and fields are added once regardless of case. An empty dataset name is ignored, and
// an empty field only registers the dataset.
void AddReference(References &refs, const QString &dataset, const QString &field = QString())
{
    if (dataset.isEmpty())
        return;
    auto &entry = refs[dataset.toLower()];
    if (entry.first.isEmpty())
        entry.first = dataset;
    if (!field.isEmpty() && !entry.second.contains(field, Qt::CaseInsensitive))
        entry.second << field;
}

void AddExpressionReferences(References &refs, const ReportExpr &expr)
{
    for (const auto &[dataset, field] : expr.fields())
        AddReference(refs, dataset, field);
}

// With placeholders the text is a template whose segments each carry an expression; without them
// the whole string is one expression. A parse error only stops collecting for this string; the
// other properties are still collected.
void AddExpressionReferences(References &refs, const QString &text, bool placeholders)
{
    try {
        if (!placeholders) {
            AddExpressionReferences(refs, ReportExpr::parse(text));
            return;
        }
        const ReportText parsed = ReportText::parse(text);
        for (const ReportText::Segment &s : parsed.segments())
            AddExpressionReferences(refs, s.expr);
    } catch (const ReportExprError &) {
        // the preview reports the error itself
    }
}

// Walks bands depth first and gathers every dataset and field the layout can read: the band's own
// dataset and column fields, its visible, condition and continued expressions, and each object's
// text, visible and field expressions.
void CollectReferences(References &refs, const std::vector<ReportBand> &bands)
{
    for (const ReportBand &b : bands) {
        AddReference(refs, b.dataset);
        for (const ReportTableColumn &c : b.columns)
            AddReference(refs, b.dataset, c.field);
        AddExpressionReferences(refs, b.visible, false);
        AddExpressionReferences(refs, b.condition, false);
        AddExpressionReferences(refs, b.continued, true);
        for (const ReportObject &o : b.objects) {
            AddExpressionReferences(refs, o.text, true);
            AddExpressionReferences(refs, o.visible, false);
            AddExpressionReferences(refs, o.field, false);
        }
        CollectReferences(refs, b.children);
    }
}

} // namespace

// m_tpl is a copy, so edits leave the report's template untouched until save. An empty template
// gets one page so the tree and page deletion always have a page to work with. buildUi must run
// before rebuildTree and updatePreview, which use the widgets it creates.
ReportDesigner::ReportDesigner(Report &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_tpl(report.reportTemplate())
{
    if (m_tpl.pages.empty())
        m_tpl.pages.push_back(ReportTemplate::newPage(QStringLiteral("Page1")));
    setWindowTitle(QStringLiteral("Berichtsdesigner - ") + (m_tpl.fileName.isEmpty() ? QStringLiteral("neue Vorlage") : m_tpl.fileName));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1200, 800);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPreviewDelayMs);
    // The timeout is the only delayed path to a preview; changed() starts the timer.
    GuardedConnect(m_previewTimer, &QTimer::timeout, this, &ReportDesigner::updatePreview);
    buildUi();
    rebuildTree();
    updatePreview();
    PlaceOnScreen(this);
}

ReportDesigner::~ReportDesigner() = default;

// The message of the AppError thrown by the last preview layout; empty when it succeeded.
QString ReportDesigner::previewError() const
{
    return m_previewError;
}

// ---------------------------------------------------------------- building the window

void ReportDesigner::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar;
    buildActions(bar);
    layout->addWidget(bar);

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tvTemplate"));
    m_tree->setHeaderHidden(true);
    // Any change of selection, also from code, refills the property form for the new node.
    GuardedConnect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showProperties(); });

    auto *left = new QSplitter(Qt::Vertical);
    left->addWidget(m_tree);
    left->addWidget(buildProperties());

    m_view = new ReportPageView;
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_view);
    scroll->setBackgroundRole(QPalette::Dark);
    m_previewPage = new QSpinBox;
    m_previewPage->setObjectName(QStringLiteral("sbPreviewPage"));
    m_previewPage->setPrefix(QStringLiteral("Seite "));
    // The box counts pages from 1, the prepared report from 0.
    GuardedConnect(m_previewPage, &QSpinBox::valueChanged, this, [this](int page) { showPreviewPage(page - 1); });
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("lblPreview"));
    m_previewLabel->setWordWrap(true);
    auto *previewTab = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewTab);
    auto *previewBar = new QHBoxLayout;
    previewBar->addWidget(m_previewPage);
    previewBar->addWidget(m_previewLabel, 1);
    previewLayout->addLayout(previewBar);
    previewLayout->addWidget(scroll, 1);

    m_xml = new QPlainTextEdit;
    m_xml->setObjectName(QStringLiteral("edXml"));
    m_xml->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_xml->setLineWrapMode(QPlainTextEdit::NoWrap);
    // setPlainText in tabChanged also emits textChanged; m_loading is set there so only user
    // typing marks the XML as edited.
    GuardedConnect(m_xml, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_xmlEdited = true;
    });
    auto *apply = new QPushButton(QStringLiteral("Übernehmen"));
    apply->setObjectName(QStringLiteral("btnApplyXml"));
    GuardedConnect(apply, &QPushButton::clicked, this, [this] { applyXml(); });
    auto *xmlTab = new QWidget;
    auto *xmlLayout = new QVBoxLayout(xmlTab);
    xmlLayout->addWidget(m_xml, 1);
    xmlLayout->addWidget(apply, 0, Qt::AlignRight);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabDesigner"));
    m_tabs->addTab(previewTab, QStringLiteral("Vorschau"));
    m_tabs->addTab(xmlTab, QStringLiteral("XML"));
    GuardedConnect(m_tabs, &QTabWidget::currentChanged, this, &ReportDesigner::tabChanged);

    auto *main = new QSplitter(Qt::Horizontal);
    main->addWidget(left);
    main->addWidget(m_tabs);
    main->setStretchFactor(1, 1);
    layout->addWidget(main, 1);
}

// Each action goes onto the toolbar and is also added to the dialog itself; all of them run
// through GuardedConnect.
void ReportDesigner::buildActions(QToolBar *bar)
{
    const auto add = [&](const QString &name, const QString &text, const QKeySequence &key, auto slot) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(key);
        GuardedConnect(action, &QAction::triggered, this, slot);
        bar->addAction(action);
        QWidget::addAction(action);
    };
    add(QStringLiteral("actSave"), QStringLiteral("Speichern"), QKeySequence::Save, [this] { save(); });
    add(QStringLiteral("actNewPage"), QStringLiteral("Neue Seite"), QKeySequence(), [this] { addPage(); });
    add(QStringLiteral("actNewText"), QStringLiteral("Neuer Text"), QKeySequence(), [this] { addText(); });
    add(QStringLiteral("actDelete"), QStringLiteral("Löschen"), QKeySequence(), [this] { deleteCurrent(); });
    add(QStringLiteral("actClose"), QStringLiteral("Schließen"), QKeySequence(), [this] { reject(); });
}

// Builds one editor per property. Line edits commit on editingFinished, spin boxes, check boxes
// and the alignment box on each value change, and the text box on every keystroke; all go through
// propertyChanged, which acts only on the selected node and does nothing while the form is being
// filled.
QWidget *ReportDesigner::buildProperties()
{
    auto *panel = new QWidget;
    m_form = new QFormLayout(panel);
    m_name = LineEdit(QStringLiteral("edName"));
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("edText"));
    m_text->setMaximumHeight(80);
    m_x = LengthBox(QStringLiteral("sbX"), 0);
    m_y = LengthBox(QStringLiteral("sbY"), 0);
    m_w = LengthBox(QStringLiteral("sbW"), -1);
    m_h = LengthBox(QStringLiteral("sbH"), -1);
    m_height = LengthBox(QStringLiteral("sbHeight"), 0);
    m_font = LineEdit(QStringLiteral("edFont"));
    m_size = new QDoubleSpinBox;
    m_size->setObjectName(QStringLiteral("sbSize"));
    m_size->setRange(1, 200);
    m_size->setDecimals(1);
    m_size->setSuffix(QStringLiteral(" pt"));
    m_bold = new QCheckBox(QStringLiteral("fett"));
    m_bold->setObjectName(QStringLiteral("cbBold"));
    m_italic = new QCheckBox(QStringLiteral("kursiv"));
    m_italic->setObjectName(QStringLiteral("cbItalic"));
    m_align = new QComboBox;
    m_align->setObjectName(QStringLiteral("cbAlign"));
    m_align->addItem(QStringLiteral("links"), int(Qt::AlignLeft));
    m_align->addItem(QStringLiteral("zentriert"), int(Qt::AlignHCenter));
    m_align->addItem(QStringLiteral("rechts"), int(Qt::AlignRight));
    m_visible = LineEdit(QStringLiteral("edVisible"));
    m_format = LineEdit(QStringLiteral("edFormat"));
    m_dataset = LineEdit(QStringLiteral("edDataset"));
    m_condition = LineEdit(QStringLiteral("edCondition"));

    m_form->addRow(QStringLiteral("Name"), m_name);
    m_form->addRow(QStringLiteral("Text"), m_text);
    m_form->addRow(QStringLiteral("Links"), m_x);
    m_form->addRow(QStringLiteral("Oben"), m_y);
    m_form->addRow(QStringLiteral("Breite"), m_w);
    m_form->addRow(QStringLiteral("Höhe"), m_h);
    m_form->addRow(QStringLiteral("Bandhöhe"), m_height);
    m_form->addRow(QStringLiteral("Schrift"), m_font);
    m_form->addRow(QStringLiteral("Größe"), m_size);
    m_form->addRow(QString(), m_bold);
    m_form->addRow(QString(), m_italic);
    m_form->addRow(QStringLiteral("Ausrichtung"), m_align);
    m_form->addRow(QStringLiteral("Format"), m_format);
    m_form->addRow(QStringLiteral("Sichtbar wenn"), m_visible);
    m_form->addRow(QStringLiteral("Datenmenge"), m_dataset);
    m_form->addRow(QStringLiteral("Bedingung"), m_condition);

    // The same field names an object, else a band, else a page, matching the order label() uses.
    GuardedConnect(m_name, &QLineEdit::editingFinished, this, [this] {
        propertyChanged([this](Node &n) {
            if (n.object)
                n.object->name = m_name->text();
            else if (n.band)
                n.band->name = m_name->text();
            else if (n.page >= 0)
                m_tpl.pages[static_cast<size_t>(n.page)].name = m_name->text();
        });
    });
    GuardedConnect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        propertyChanged([this](Node &n) { if (n.object) n.object->text = m_text->toPlainText(); });
    });
    // Binds a spin box to one length member of ReportObject; bands and pages ignore it.
    const auto length = [this](QDoubleSpinBox *box, double ReportObject::*member) {
        GuardedConnect(box, &QDoubleSpinBox::valueChanged, this, [this, member](double v) {
            propertyChanged([member, v](Node &n) { if (n.object) n.object->*member = v; });
        });
    };
    length(m_x, &ReportObject::x);
    length(m_y, &ReportObject::y);
    length(m_w, &ReportObject::width);
    length(m_h, &ReportObject::height);
    // Object nodes also carry their band, so the !n.object check keeps an object's selection from
    // changing its band's height.
    GuardedConnect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        propertyChanged([v](Node &n) { if (n.band && !n.object) n.band->height = v; });
    });
    // The spec edited is the object's own, else the band's; page nodes have none, so font edits
    // there are ignored.
    const auto fontSpec = [](Node &n) -> ReportFontSpec * {
        return n.object ? &n.object->font : (n.band ? &n.band->font : nullptr);
    };
    // The form shows the merged effective font, but each editor writes only its own field into the
    // node's own spec, so properties the user leaves alone stay inherited from outside.
    GuardedConnect(m_font, &QLineEdit::editingFinished, this, [this, fontSpec] {
        propertyChanged([this, fontSpec](Node &n) { if (auto *f = fontSpec(n)) f->family = m_font->text().trimmed(); });
    });
    GuardedConnect(m_size, &QDoubleSpinBox::valueChanged, this, [this, fontSpec](double v) {
        propertyChanged([fontSpec, v](Node &n) { if (auto *f = fontSpec(n)) f->size = v; });
    });
    GuardedConnect(m_bold, &QCheckBox::toggled, this, [this, fontSpec](bool on) {
        propertyChanged([fontSpec, on](Node &n) { if (auto *f = fontSpec(n)) f->bold = on; });
    });
    GuardedConnect(m_italic, &QCheckBox::toggled, this, [this, fontSpec](bool on) {
        propertyChanged([fontSpec, on](Node &n) { if (auto *f = fontSpec(n)) f->italic = on; });
    });
    // Only the horizontal bits are replaced: AlignRight|AlignBottom with "zentriert" chosen
    // becomes AlignHCenter|AlignBottom.
    GuardedConnect(m_align, &QComboBox::currentIndexChanged, this, [this] {
        const auto horizontal = static_cast<Qt::Alignment>(m_align->currentData().toInt());
        propertyChanged([horizontal](Node &n) {
            if (n.object)
                n.object->align = horizontal | (n.object->align & Qt::AlignVertical_Mask);
        });
    });
    GuardedConnect(m_format, &QLineEdit::editingFinished, this, [this] {
        propertyChanged([this](Node &n) { if (n.object) n.object->format = m_format->text(); });
    });
    GuardedConnect(m_visible, &QLineEdit::editingFinished, this, [this] {
        propertyChanged([this](Node &n) {
            if (n.object)
                n.object->visible = m_visible->text().trimmed();
            else if (n.band)
                n.band->visible = m_visible->text().trimmed();
        });
    });
    // Dataset and condition belong to the band itself, never to an object inside it.
    GuardedConnect(m_dataset, &QLineEdit::editingFinished, this, [this] {
        propertyChanged([this](Node &n) { if (n.band && !n.object) n.band->dataset = m_dataset->text().trimmed(); });
    });
    GuardedConnect(m_condition, &QLineEdit::editingFinished, this, [this] {
        propertyChanged([this](Node &n) { if (n.band && !n.object) n.band->condition = m_condition->text().trimmed(); });
    });
    // Starts with every row hidden except the name, which shows only once a node is selected.
    setRowsVisible(false, false, false);
    return panel;
}

// ---------------------------------------------------------------- tree

void ReportDesigner::rebuildTree()
{
    // Blocking stops currentItemChanged from firing while items are cleared and added; the
    // selection is gone afterwards, so showProperties at the end refills the form once for no
    // selection.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_nodes.clear();
    for (size_t p = 0; p < m_tpl.pages.size(); ++p) {
        ReportPage &page = m_tpl.pages[p];
        Node node;
        node.page = static_cast<int>(p);
        // A page's outer font is the template font; its bands inherit the template font merged
        // with the page font.
        node.outer = m_tpl.font;
        auto *item = new QTreeWidgetItem(m_tree);
        m_nodes.insert(item, node);
        item->setText(0, label(node));
        addBands(item, node.page, page.bands, m_tpl.font.merged(page.font));
    }
    m_tree->expandAll();
    showProperties();
}

// Each band node records the vector that holds it, so deleteCurrent can erase it; objects inherit
// the band's merged font, and child bands recurse with that same merged font as their outer font.
void ReportDesigner::addBands(QTreeWidgetItem *parent, int page, std::vector<ReportBand> &bands, const ReportFontSpec &outer)
{
    for (ReportBand &band : bands) {
        Node node{page, &bands, &band, nullptr, outer};
        auto *item = new QTreeWidgetItem(parent);
        m_nodes.insert(item, node);
        item->setText(0, label(node));
        const ReportFontSpec inner = outer.merged(band.font);
        for (ReportObject &object : band.objects) {
            Node child{page, &bands, &band, &object, inner};
            auto *objectItem = new QTreeWidgetItem(item);
            m_nodes.insert(objectItem, child);
            objectItem->setText(0, label(child));
        }
        addBands(item, page, band.children, inner);
    }
}

// Objects show kind, name and, for texts, up to 40 characters with line breaks as spaces; bands
// show kind plus name, else dataset, else condition; pages show their name.
QString ReportDesigner::label(const Node &node) const
{
    if (node.object) {
        const ReportObject &o = *node.object;
        QString text = ObjectKindText(o.kind);
        if (!o.name.isEmpty())
            text += QStringLiteral(" ") + o.name;
        if (o.kind == ReportObjectKind::Text)
            text += QStringLiteral(": ") + QString(o.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(40);
        return text;
    }
    if (node.band) {
        const ReportBand &b = *node.band;
        QString text = BandKindText(b.kind);
        const QString detail = !b.name.isEmpty() ? b.name : (!b.dataset.isEmpty() ? b.dataset : b.condition);
        if (!detail.isEmpty())
            text += QStringLiteral(": ") + detail;
        return text;
    }
    return QStringLiteral("Seite ") + m_tpl.pages[static_cast<size_t>(node.page)].name;
}

// Null when no item is selected; the pointer stays valid only until the next rebuildTree.
const ReportDesigner::Node *ReportDesigner::currentNode() const
{
    const auto it = m_nodes.constFind(m_tree->currentItem());
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

// Matches object and band names case-insensitively, never page names; m_nodes is a QHash, so when
// several nodes share a name the one selected follows hash order, not tree order.
bool ReportDesigner::selectByName(const QString &name)
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        const Node &n = it.value();
        const QString own = n.object ? n.object->name : (n.band ? n.band->name : QString());
        if (!own.isEmpty() && own.compare(name, Qt::CaseInsensitive) == 0) {
            m_tree->setCurrentItem(it.key());
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- properties

void ReportDesigner::setRowsVisible(bool object, bool text, bool band)
{
    m_form->setRowVisible(m_name, object || band || currentNode());
    m_form->setRowVisible(m_text, text);
    for (QWidget *w : {static_cast<QWidget *>(m_x), static_cast<QWidget *>(m_y), static_cast<QWidget *>(m_w), static_cast<QWidget *>(m_h)})
        m_form->setRowVisible(w, object);
    for (QWidget *w : {static_cast<QWidget *>(m_font), static_cast<QWidget *>(m_size), static_cast<QWidget *>(m_bold),
                       static_cast<QWidget *>(m_italic)})
        m_form->setRowVisible(w, text || band);
    m_form->setRowVisible(m_align, text);
    m_form->setRowVisible(m_format, text);
    m_form->setRowVisible(m_visible, object || band);
    m_form->setRowVisible(m_height, band);
    m_form->setRowVisible(m_dataset, band);
    m_form->setRowVisible(m_condition, band);
}

// Fills the editors from the selected node with both m_loading and signal blockers in place, so
// the fill writes nothing back. Editors not used for the node's kind keep old values but are
// hidden. The blockers live until the function returns.
void ReportDesigner::showProperties()
{
    const Node *node = currentNode();
    m_loading = true;
    const std::vector<QSignalBlocker> blockers = [this] {
        std::vector<QSignalBlocker> b;
        for (QObject *o : std::initializer_list<QObject *>{m_name, m_text, m_x, m_y, m_w, m_h, m_height, m_font, m_size,
                                                          m_bold, m_italic, m_align, m_visible, m_format, m_dataset, m_condition})
            b.emplace_back(o);
        return b;
    }();
    if (!node) {
        setRowsVisible(false, false, false);
        m_loading = false;
        return;
    }
    const ReportObject *o = node->object;
    const ReportBand *b = node->band;
    setRowsVisible(o != nullptr, o && o->kind == ReportObjectKind::Text, b && !o);
    if (o) {
        m_name->setText(o->name);
        m_text->setPlainText(o->text);
        m_x->setValue(o->x);
        m_y->setValue(o->y);
        m_w->setValue(o->width);
        m_h->setValue(o->height);
        m_visible->setText(o->visible);
        m_format->setText(o->format);
        // Right is tested before centre, so an alignment with both bits shows as "rechts".
        m_align->setCurrentIndex(o->align & Qt::AlignRight ? 2 : (o->align & Qt::AlignHCenter ? 1 : 0));
    } else if (b) {
        m_name->setText(b->name);
        m_height->setValue(b->height);
        m_visible->setText(b->visible);
        m_dataset->setText(b->dataset);
        m_condition->setText(b->condition);
    } else {
        m_name->setText(m_tpl.pages[static_cast<size_t>(node->page)].name);
    }
    const ReportFontSpec own = o ? o->font : (b ? b->font : ReportFontSpec());
    // The editors show resolved values: the node's own spec laid over everything it inherits.
    const ReportFont font = ReportFont::from(node->outer.merged(own));
    m_font->setText(font.family);
    m_size->setValue(font.size);
    m_bold->setChecked(font.bold);
    m_italic->setChecked(font.italic);
    m_loading = false;
}

// Applies one edit to the selected node, refreshes that item's label and marks the template
// changed; without a selection or during a form fill the edit is dropped.
void ReportDesigner::propertyChanged(const std::function<void(Node &)> &apply)
{
    if (m_loading)
        return;
    QTreeWidgetItem *item = m_tree->currentItem();
    auto it = m_nodes.find(item);
    if (it == m_nodes.end())
        return;
    apply(it.value());
    item->setText(0, label(it.value()));
    changed();
}

void ReportDesigner::changed()
{
    // m_modified drives the save prompt in reject; starting the timer schedules the preview.
    m_modified = true;
    m_previewTimer->start();
}

// ---------------------------------------------------------------- structure

void ReportDesigner::addPage()
{
    // The name counts existing pages: with two pages the new one is "Page3".
    m_tpl.pages.push_back(ReportTemplate::newPage(QStringLiteral("Page%1").arg(m_tpl.pages.size() + 1)));
    rebuildTree();
    changed();
}

// A selected object also counts, adding the text to its band; group and table bands take no texts.
void ReportDesigner::addText()
{
    const Node *node = currentNode();
    if (!node || !node->band || node->band->kind == ReportBandKind::Group || node->band->kind == ReportBandKind::Table) {
        Ui().information(QStringLiteral("Bitte zuerst ein Band wählen, in das der Text kommt."));
        return;
    }
    ReportObject text;
    text.text = QStringLiteral("Text");
    text.width = 40;
    // push_back may move the band's objects, which leaves pointers in m_nodes stale; the tree is
    // rebuilt before any node is used, and the new object is then found by its address to select
    // it.
    node->band->objects.push_back(text);
    const ReportObject *added = &node->band->objects.back();
    rebuildTree();
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (it.value().object == added)
            m_tree->setCurrentItem(it.key());
    changed();
}

// The index comes from the element's address within its vector. Objects are checked before bands
// because object nodes carry their band too. The last remaining page is kept: with one page
// nothing happens.
void ReportDesigner::deleteCurrent()
{
    const Node *node = currentNode();
    if (!node)
        return;
    if (node->object) {
        auto &objects = node->band->objects;
        objects.erase(objects.begin() + (node->object - objects.data()));
    } else if (node->band) {
        node->bands->erase(node->bands->begin() + (node->band - node->bands->data()));
    } else if (m_tpl.pages.size() > 1) {
        m_tpl.pages.erase(m_tpl.pages.begin() + node->page);
    } else {
        return;
    }
    rebuildTree();
    changed();
}

// ---------------------------------------------------------------- preview, XML and saving

void ReportDesigner::fillSampleData(Report &preview)
{
    References refs;
    for (const ReportPage &page : m_tpl.pages)
        CollectReferences(refs, page.bands);
    m_samples.clear();
    for (const auto &entry : refs) {
        const auto &[name, fields] = entry.second;
        if (preview.dataset(name))
            continue;
        auto sample = std::make_unique<MemoryDataset>(fields);
        for (int row = 1; row <= kSampleRows; ++row) {
            QVariantList values;
            for (const QString &field : fields)
                values << QStringLiteral("%1 %2").arg(field).arg(row);
            sample->addRow(values);
        }
        preview.addDataset(name, sample.get());
        m_samples.push_back(std::move(sample));
    }
}

// Stopping the timer keeps a pending tick from laying out the same state again. The preview is a
// copy of the report with the edited template, so m_report itself never changes here.
void ReportDesigner::updatePreview()
{
    m_previewTimer->stop();
    Report preview = m_report;
    preview.setTemplate(m_tpl);
    fillSampleData(preview);
    m_previewError.clear();
    try {
        m_prepared = preview.prepare();
    } catch (const AppError &e) {
        m_prepared = PreparedReport();
        m_previewError = e.message();
    }
    // A thrown error wins; otherwise the label lists the problems the layout recorded.
    m_previewLabel->setText(m_previewError.isEmpty() ? m_prepared.errors.join(QLatin1Char('\n')) : m_previewError);
    const QSignalBlocker block(m_previewPage);
    // setRange clamps the current value, so after shrinking from 4 pages to 2 the view lands on
    // page 2; the blocker keeps that from showing a page before the final call below.
    m_previewPage->setRange(1, std::max(1, m_prepared.pageCount()));
    showPreviewPage(m_previewPage->value() - 1);
}

// A page outside the prepared report, such as page 1 of an empty one, clears the view.
void ReportDesigner::showPreviewPage(int page)
{
    if (page >= 0 && page < m_prepared.pageCount())
        m_view->setPage(&m_prepared.pages[static_cast<size_t>(page)]);
    else
        m_view->setPage(nullptr);
}

// Entering the XML tab serializes the current template under m_loading so the refill is not taken
// as an edit. Leaving it with edits applies them; when parsing fails the tab switches back without
// signals, so this handler does not run again.
void ReportDesigner::tabChanged(int index)
{
    if (index == 1) {
        m_loading = true;
        m_xml->setPlainText(QString::fromUtf8(ReportTemplateXml(m_tpl)));
        m_loading = false;
        m_xmlEdited = false;
        return;
    }
    if (m_xmlEdited && !applyXml()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(1);
    }
}

bool ReportDesigner::applyXml()
{
    try {
        // A parse error leaves m_tpl as it was and keeps the text for correction.
        ReportTemplate parsed = ParseReportTemplate(m_xml->toPlainText().toUtf8(), m_tpl.fileName);
        m_tpl = std::move(parsed);
    } catch (const AppError &e) {
        Ui().error(e.message());
        return false;
    }
    // changed() starts the timer, and the direct updatePreview then stops it and shows the result
    // at once.
    m_xmlEdited = false;
    rebuildTree();
    changed();
    updatePreview();
    return true;
}

// Pending XML edits are applied first and a parse error cancels saving. A template without a file
// name asks for one; cancelling that, or a failed write, returns false. Only a successful write
// sets the file name, hands the template to the report and clears m_modified.
bool ReportDesigner::save()
{
    if (m_xmlEdited && !applyXml())
        return false;
    QString path = m_tpl.fileName;
    if (path.isEmpty())
        path = Ui().getSaveFileName(QStringLiteral("Vorlage speichern"), ProgramFile(QStringLiteral("FRReports")),
                                    QStringLiteral("Berichtsvorlagen (*.fr3)"));
    if (path.isEmpty())
        return false;
    if (!WriteReportTemplate(path, m_tpl)) {
        Ui().error(QStringLiteral("Die Vorlage \"%1\" konnte nicht gespeichert werden.").arg(path));
        return false;
    }
    m_tpl.fileName = path;
    m_report.setTemplate(m_tpl);
    m_modified = false;
    return true;
}

// Cancel keeps the dialog open, Yes keeps it open when saving fails, and No closes it discarding
// the changes.
void ReportDesigner::reject()
{
    if (m_modified || m_xmlEdited) {
        const auto answer = Ui().questionYesNoCancel(
            QStringLiteral("Die Vorlage wurde geändert. Sollen die Änderungen gespeichert werden?"));
        if (answer == UserInteraction::Answer::Cancel)
            return;
        if (answer == UserInteraction::Answer::Yes && !save())
            return;
    }
    QDialog::reject();
}
