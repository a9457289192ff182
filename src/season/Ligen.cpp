/*
 * Edits a season's leagues, their groups and their teams in three boxes, with a tree of all three
 * levels beside them. qr1 follows the active season, qr2 follows qr1's league and qr3 follows
 * qr2's group; qrVerein is the lookup for the current team's club. The tree is built from one
 * joined query: focusing a node moves the boxes through nodeFocused, and moving a box moves the
 * highlight through showBoxesInTree. Posts rebuild the tree through rebuildTree, which is held
 * back while edits are posted for a tree move and later run by rebuildTreeLater. Drags go to
 * LeagueTree::Drop, and the shown nodes are then rearranged in place.
 */
#include "Ligen.h"

#include "DM0.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "LeagueRules.h"
#include "LeagueTree.h"
#include "LigenTree.h"
#include "ListBase.h"
#include "QueryActions.h"
#include "ReleaseGuard.h"
#include "ReportFormular.h"
#include "UserInteraction.h"
#include "Vereine.h"
#include "Wexllib.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// Each lock's notice is built once, at startup, from the same LockNotice that CheckEditable and
// MoveNode call when a lock refuses.
const QString TfrLigen::kLockVandrello = LeagueRules::LockNotice(LeagueRules::Lock::Vandrello);
const QString TfrLigen::kLockErgebnisse = LeagueRules::LockNotice(LeagueRules::Lock::Ergebnisse);
const QString TfrLigen::kLockWettkampfplan = LeagueRules::LockNotice(LeagueRules::Lock::Wettkampfplan);
// Asked by qr3's beforePost when the limit check reports that the club has reached its count in
// the group; answering no throws SilentAbort, which stops the post.
const QString TfrLigen::kLimitQuestion =
    QStringLiteral("In einer Ligengruppe darf der gleiche Verein maximal zwei mal vorkommen\r\nDennoch übernehmen?");

namespace {
// Item data role that holds each node's TTreeData. AddNode and arrangeLevel write it, and NodeData
// reads it.
constexpr int kNodeRole = Qt::UserRole + 1;

// Draws the warning picture on league and group nodes whose stated number is off.
class TreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the row as usual, then adds the warning icon after the caption for nodes that
    // NodeShowsWarning picks. Example: a row with top 20 and height 24 draws the 16-pixel icon at
    // y = 20 + (24 - 16) / 2 = 24.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The parent is the tree the delegate was created with; without a tree or a node, only the
        // default painting is done.
        const auto *tree = qobject_cast<const QTreeWidget *>(parent());
        const QTreeWidgetItem *node = tree ? tree->itemFromIndex(index) : nullptr;
        if (!node || !TfrLigen::NodeShowsWarning(node))
            return;
        // The picture goes behind the caption, never over it.
        QStyleOptionViewItem opt = option;
        // Fills opt with this index's text and font, so the caption is measured as it is drawn.
        initStyleOption(&opt, index);
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        // Example: text rectangle starting at x 30 and a caption 80 pixels wide put the icon at 30
        // + 80 + 6 = 116.
        const int x = textRect.left() + opt.fontMetrics.horizontalAdvance(opt.text) + kWarningGap;
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        painter->drawPixmap(x, option.rect.top() + (option.rect.height() - kWarningSize) / 2,
                            icon.pixmap(kWarningSize, kWarningSize));
    }

    // Widens every row by 22 pixels whether or not it shows the icon, so the icon always has room
    // and the width does not change when a count changes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += kWarningGap + kWarningSize;
        return size;
    }

private:
    static constexpr int kWarningSize = 16;
    static constexpr int kWarningGap = 6;
};

// Posts only a row that is being edited or inserted. An exception from the post, such as qr3's
// SilentAbort after a refused limit question, reaches the caller and ends what it was doing.
void PostIfEditing(EditableQuery *query)
{
    if (query->isEditing())
        query->post();
}

// A closed query gives 0, so comparisons with the keys of stored nodes, which are checked to be
// above 0, do not match.
int KeyOf(const EditableQuery *query, const char *column)
{
    return query->isOpen() ? query->value(QString::fromLatin1(column)).toInt() : 0;
}

// How deep a node stands: 1 league, 2 group, 3 team.
int Depth(const TTreeData &d)
{
    // The team key is tested first because team nodes carry all three keys and group nodes carry
    // the league key too.
    return d.MannschaftID > 0 ? 3 : d.LigaGruppeID > 0 ? 2 : d.LigenID > 0 ? 1 : 0;
}

// The number is added only from 1 up. Example: "SV" and 2 give "SV, 2"; "SV" and 0, as a free team
// is posted, give "SV".
QString TeamCaption(const QString &kurzname, int mannschaftsNr)
{
    return mannschaftsNr >= 1 ? kurzname + QStringLiteral(", ") + QString::number(mannschaftsNr) : kurzname;
}

// Copies the three keys into LeagueTree's NodeKeys; the drop rules take the node's kind from which
// of them are set.
LeagueTree::NodeKeys KeysOf(const TTreeData &d)
{
    return {d.LigenID, d.LigaGruppeID, d.MannschaftID};
}
} // namespace

// The queries are created first because the boxes bind their edits to them. The boxes must be
// created in the order league, group, team: each pushes its QueryActions, and build*Box and the
// levels in createBox rely on indices 0, 1 and 2 in that order.
TfrLigen::TfrLigen(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frLigen"));
    setWindowTitle(QStringLiteral("Ligen"));
    createQueries();

    auto *splitter = new QSplitter(clientArea());
    splitter->addWidget(createTreePanel());
    // The three boxes need more height than a small screen has: they scroll.
    auto *scroll = new QScrollArea(splitter);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *right = new QWidget(scroll);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // The three boxes show qr1, qr2 and qr3; acLiga, acGruppe and acMannschaft receive each box's
    // actions.
    gbLiga = createBox(QStringLiteral("Liga"), qr1, acLiga, QStringLiteral("Liga"));
    gbGruppe = createBox(QStringLiteral("Gruppen der aktuellen Liga"), qr2, acGruppe, QStringLiteral("Gruppe"));
    gbMannschaft = createBox(QStringLiteral("Manschaften der aktuellen Ligengruppe"), qr3, acMannschaft,
                             QStringLiteral("Mannschaft"));
    buildLigaBox();
    buildGruppeBox();
    buildMannschaftBox();
    rightLayout->addWidget(gbLiga);
    rightLayout->addWidget(gbGruppe);
    rightLayout->addWidget(gbMannschaft);
    rightLayout->addStretch(1);
    scroll->setWidget(right);
    splitter->addWidget(scroll);
    // Extra width goes to the boxes, not to the tree.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The list of leagues prints whatever the boxes are doing.
    QueryActions *ligaActions = m_boxActions.front();
    // The print actions hang on the league box's action set, and the window keeps pointers to
    // them.
    ligaActions->addPrintActions([this](PrintMode mode) { Print(mode); }, {}, false);
    acVorschau = ligaActions->Vorschau;
    acDrucken = ligaActions->Drucken;
    acEmail = ligaActions->Email;
    // The print menu and the settings menu are placed before acBeenden in the window's menu.
    mnFormular->insertMenu(acBeenden, ligaActions->printMenu);
    // The window stores no grid layouts, so its layout entries keep nothing.
    auto *settings = new QMenu(QStringLiteral("Formulareinstellungen"), this);
    settings->addAction(QStringLiteral("Speichern"))->setCheckable(true);
    GuardedConnect(settings->addAction(QStringLiteral("Löschen")), &QAction::triggered, this,
            [] { Ui().question(TfrListBase::kDeleteLayoutsQuestion); });
    mnFormular->insertMenu(acBeenden, settings);
    mnFormular->insertSeparator(acBeenden);

    // Opened in master order, so qr2 reads the groups of qr1's current league and qr3 the teams of
    // qr2's current group. followTeamClub then loads the current team's club, FillVST builds the
    // tree and showBoxesInTree(1) highlights the league shown in the box.
    qr1->open();
    qr2->open();
    qr3->open();
    followTeamClub();
    FillVST();
    showBoxesInTree(1);
    resize(1000, 700);
}

TfrLigen::~TfrLigen() = default;

// Creates the three linked queries, the club lookup and the tree cursor, with the hooks that check
// locks and rebuild the tree.
void TfrLigen::createQueries()
{
    qr1 = new EditableQuery(dmH->coTNLX, this);
    qr1->setObjectName(QStringLiteral("qr1"));
    // Sorted by the stored order; the master link limits the rows to the active season.
    qr1->setSql(QStringLiteral("SELECT LIGEN_ID, SAISON_ID, BEZEICHNUNG, REIHENFOLGE, GRUPPENANZAHL, TERMINLISTEFUSSTEXT, "
                               "MAXRINGE, MAXST, MINST, MINDESTSTARTS, KURZNAME FROM LIGEN ORDER BY REIHENFOLGE"));
    qr1->setKeyLink(QStringLiteral("LIGEN"), QStringLiteral("LIGEN_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_LIGEN_ID"));
    qr1->setMaster(dmH->qrAktiveSaison, {}, {{QStringLiteral("SAISON_ID"), QStringLiteral("SAISON_ID")}});
    qr1->setColumnHidden(QStringLiteral("LIGEN_ID"), true);
    qr1->setColumnHidden(QStringLiteral("SAISON_ID"), true);
    // A new league gets 1000 and so sorts after leagues numbered below that, such as a level
    // renumbered 1..n by a drop; the column is read-only because the order is changed by dragging
    // only.
    qr1->setDefaultValue(QStringLiteral("REIHENFOLGE"), 1000);
    qr1->setDefaultValue(QStringLiteral("MAXST"), 4);
    qr1->setDefaultValue(QStringLiteral("MINST"), 4);
    qr1->setColumnReadOnly(QStringLiteral("REIHENFOLGE"), true);
    const std::pair<const char *, const char *> ligaLabels[] = {
        {"BEZEICHNUNG", "Bezeichnung"}, {"REIHENFOLGE", "Reihenfolge"}, {"GRUPPENANZAHL", "Gruppenanzahl"},
        {"TERMINLISTEFUSSTEXT", "Terminlisten-Fusstext"}, {"MAXRINGE", "Max.Ringe"}, {"MAXST", "Max. Stammschützen"},
        {"MINST", "Mannschaftsstärke"}, {"MINDESTSTARTS", "Mindeststarts"}, {"KURZNAME", "Kurzname"},
    };
    for (const auto &[column, label] : ligaLabels)
        qr1->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    // Editing and deleting a league both pass edit = true to the lock check, unlike the group and
    // team deletes below.
    qr1->beforeEdit = [this](EditableQuery &) { CheckEditable(true, 1); };
    qr1->beforeDelete = [this](EditableQuery &) { CheckEditable(true, 1); };
    // The refresh rereads the leagues in stored order; rebuildTree(1) then rebuilds the tree and
    // highlights the posted league, or only records the level while edits are posted for a tree
    // move.
    qr1->afterPost = [this](EditableQuery &) {
        qr1->refresh();
        rebuildTree(1);
    };
    watchQuery(qr1);
    registerReportDataset(QStringLiteral("Ligen"), qr1);

    qr2 = new EditableQuery(dmH->coTNLX, this);
    qr2->setObjectName(QStringLiteral("qr2"));
    qr2->setSql(QStringLiteral("SELECT LIGAGRUPPE_ID, LIGEN_ID, WOCHENTAG, REIHENFOLGE, BEZEICHNUNG, ANZAHLVEREINE, KURZNAME "
                               "FROM LIGENGRUPPEN ORDER BY REIHENFOLGE"));
    qr2->setKeyLink(QStringLiteral("LIGENGRUPPEN"), QStringLiteral("LIGAGRUPPE_ID"));
    qr2->setGeneratorLink(QStringLiteral("GEN_LIGENGRUPPEN_ID"));
    qr2->setMaster(qr1, {}, {{QStringLiteral("LIGEN_ID"), QStringLiteral("LIGEN_ID")}});
    qr2->setDefaultValue(QStringLiteral("REIHENFOLGE"), 1000);
    qr2->setColumnReadOnly(QStringLiteral("REIHENFOLGE"), true);
    const std::pair<const char *, const char *> gruppeLabels[] = {
        {"WOCHENTAG", "Wochentag"}, {"REIHENFOLGE", "Reihenfolge"}, {"BEZEICHNUNG", "Bezeichnung"},
        {"ANZAHLVEREINE", "Anzahl Vereine"}, {"KURZNAME", "Kurzname"},
    };
    for (const auto &[column, label] : gruppeLabels)
        qr2->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    // An open league edit is posted before a group is edited, so the league is stored first.
    qr2->beforeEdit = [this](EditableQuery &) {
        PostIfEditing(qr1);
        CheckEditable(true, 2);
    };
    // Deleting a group or team passes edit = false to the lock check, as inserting does.
    qr2->beforeDelete = [this](EditableQuery &) { CheckEditable(false, 2); };
    qr2->afterPost = [this](EditableQuery &) {
        qr2->refresh();
        rebuildTree(2);
    };
    watchQuery(qr2);
    registerReportDataset(QStringLiteral("LigaGruppen"), qr2);

    qr3 = new EditableQuery(dmH->coTNLX, this);
    qr3->setObjectName(QStringLiteral("qr3"));
    qr3->setSql(QStringLiteral("SELECT M.MANNSCHAFT_ID, M.LIGAGRUPPE_ID, M.VEREIN_ID, M.MANNSCHAFTSNR, M.SETZNR, "
                               "V.VEREINSNR, V.VEREIN, V.KURZNAME FROM MANNSCHAFTEN M "
                               "JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) ORDER BY M.SETZNR"));
    qr3->setKeyLink(QStringLiteral("MANNSCHAFTEN"), QStringLiteral("MANNSCHAFT_ID"));
    qr3->setGeneratorLink(QStringLiteral("GEN_MANNSCHAFTEN_ID"));
    qr3->setMaster(qr2, {}, {{QStringLiteral("LIGAGRUPPE_ID"), QStringLiteral("LIGAGRUPPE_ID")}});
    for (const char *column : {"MANNSCHAFT_ID", "LIGAGRUPPE_ID", "VEREIN_ID"})
        qr3->setColumnHidden(QString::fromLatin1(column), true);
    qr3->setDefaultValue(QStringLiteral("SETZNR"), 1000);
    const std::pair<const char *, const char *> teamLabels[] = {
        {"MANNSCHAFTSNR", "MannschaftsNr"}, {"SETZNR", "SetzNr"}, {"VEREINSNR", "VereinsNr"},
        {"VEREIN", "Verein"}, {"KURZNAME", "Kurzname"},
    };
    for (const auto &[column, label] : teamLabels)
        qr3->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    qr3->beforeEdit = [this](EditableQuery &) {
        PostIfEditing(qr2);
        CheckEditable(true, 3);
    };
    qr3->beforeDelete = [this](EditableQuery &) { CheckEditable(false, 3); };
    // The limit check gets the group, the club and the team's own key. When the limit is not
    // reached, the post goes on; otherwise the window beeps and asks, and a no throws SilentAbort.
    qr3->beforePost = [this](EditableQuery &q) {
        if (!CheckMannschaftLimit(q.value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), q.value(QStringLiteral("VEREIN_ID")).toInt(),
                                  q.value(QStringLiteral("MANNSCHAFT_ID")).toInt()))
            return;
        BeepKind(4);
        if (!Ui().question(kLimitQuestion, false))
            throw SilentAbort();
    };
    qr3->afterPost = [this](EditableQuery &) {
        qr3->refresh();
        rebuildTree(3);
    };
    watchQuery(qr3);
    registerReportDataset(QStringLiteral("Manschaften"), qr3);

    // The lookup reads one club by the :VEREIN_ID parameter that followTeamClub sets; it has no
    // master link. Its edit, delete and insert hooks all apply the team-level lock check.
    qrVerein = new EditableQuery(dmH->coTNLX, this);
    qrVerein->setObjectName(QStringLiteral("qrVerein"));
    qrVerein->setSql(QStringLiteral("SELECT VEREIN_ID, VEREINSNR, VEREIN, KURZNAME FROM VEREINE WHERE VEREIN_ID = :VEREIN_ID"));
    qrVerein->setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    qrVerein->setColumnHidden(QStringLiteral("VEREIN_ID"), true);
    qrVerein->setDisplayLabel(QStringLiteral("VEREINSNR"), QStringLiteral("VereinsNr"));
    qrVerein->setDisplayLabel(QStringLiteral("VEREIN"), QStringLiteral("Verein"));
    qrVerein->setDisplayLabel(QStringLiteral("KURZNAME"), QStringLiteral("Kurzname"));
    qrVerein->beforeEdit = [this](EditableQuery &) { CheckEditable(false, 3); };
    qrVerein->beforeDelete = [this](EditableQuery &) { CheckEditable(false, 3); };
    qrVerein->onNewRecord = [this](EditableQuery &) { CheckEditable(false, 3); };
    // Both signals lead to followTeamClub, so the lookup follows a move to another team and a new
    // VEREIN_ID in the row being edited, which runClubSearch sets.
    GuardedConnect(qr3, &EditableQuery::currentRowChanged, this, &TfrLigen::followTeamClub);
    GuardedConnect(qr3, &EditableQuery::currentValuesChanged, this, &TfrLigen::followTeamClub);

    // One row per team. The left joins keep leagues without groups and groups without teams, whose
    // missing keys read as 0. The sort keeps each league's rows, and each group's rows, together
    // for FillVST.
    cuTree = std::make_unique<Query>(
        dmH->coTNLX,
        QStringLiteral("SELECT L.LIGEN_ID, L.BEZEICHNUNG, L.REIHENFOLGE, L.GRUPPENANZAHL, G.LIGAGRUPPE_ID, "
                       "G.BEZEICHNUNG AS GBEZEICHNUNG, G.REIHENFOLGE AS GREIHENFOLGE, G.ANZAHLVEREINE, M.MANNSCHAFT_ID, "
                       "M.MANNSCHAFTSNR, M.SETZNR, V.KURZNAME FROM LIGEN L "
                       "LEFT JOIN LIGENGRUPPEN G ON (G.LIGEN_ID = L.LIGEN_ID) "
                       "LEFT JOIN MANNSCHAFTEN M ON (M.LIGAGRUPPE_ID = G.LIGAGRUPPE_ID) "
                       "LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                       "WHERE L.SAISON_ID = :SAISON_ID ORDER BY L.REIHENFOLGE, G.REIHENFOLGE, M.SETZNR"));
}

// Builds the tree with its toolbar and wires the tree's drag callbacks and focus changes to this
// window.
QWidget *TfrLigen::createTreePanel()
{
    auto *panel = new QWidget(clientArea());
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(panel);
    bar->setObjectName(QStringLiteral("tbTree"));
    auto make = [this, bar](const QString &text, const QString &name, const QString &hint) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        bar->addAction(a);
        return a;
    };
    acTreeAktualisieren = make(QStringLiteral("Aktualisieren"), QStringLiteral("acTreeAktualisieren"), QStringLiteral("Baum neu laden"));
    acTreeOeffnen = make(QStringLiteral("Öffnen"), QStringLiteral("acTreeOeffnen"), QStringLiteral("Baum komplett aufklappen"));
    acTreeSchliessen = make(QStringLiteral("Schliessen"), QStringLiteral("acTreeSchliessen"), QStringLiteral("Baum komplett zuklappen"));
    cbAuto = new QCheckBox(QStringLiteral("Auto"), bar);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    cbAuto->setToolTip(QStringLiteral("Automatisches aufklappen"));
    // Checked, nodeFocused expands each node it focuses.
    cbAuto->setChecked(true);
    bar->addWidget(cbAuto);
    layout->addWidget(bar);

    auto *tree = new LigenTree(panel);
    // The tree asks VSTDragOver whether a drop is allowed and runs VSTDragDrop on a drop.
    tree->dragOver = [this](QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers keys) {
        return VSTDragOver(source, target, keys);
    };
    tree->dragDrop = [this](QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers keys) {
        VSTDragDrop(source, target, keys);
    };
    // Reports to the tree whether any of the three queries has an open edit.
    tree->movesNeedCare = [this] { return editOpen(); };
    VST = tree;
    VST->setObjectName(QStringLiteral("VST"));
    VST->setHeaderHidden(true);
    VST->setColumnCount(1);
    VST->setFont(QFont(QStringLiteral("Arial"), 10));
    // The delegate is parented to the tree, which its paint reads back as its parent.
    VST->setItemDelegate(new TreeDelegate(VST));
    layout->addWidget(VST, 1);

    // All three queries are reread before the rebuild, so the boxes and the tree show the same
    // stored state.
    GuardedConnect(acTreeAktualisieren, &QAction::triggered, this, [this] {
        qr1->refresh();
        qr2->refresh();
        qr3->refresh();
        rebuildTree(1);
    });
    SetActionKey(acTreeAktualisieren, RecordKeySequence(RecordKey::Aktualisieren), {panel});
    SetActionKey(acTreeOeffnen, QKeySequence(Qt::CTRL | Qt::Key_Plus), {panel});
    SetActionKey(acTreeSchliessen, QKeySequence(Qt::CTRL | Qt::Key_Minus), {panel});
    GuardedConnect(acTreeOeffnen, &QAction::triggered, VST, &QTreeWidget::expandAll);
    GuardedConnect(acTreeSchliessen, &QAction::triggered, VST, &QTreeWidget::collapseAll);
    // m_treeMoveDepth counts nested focus changes. nodeFocused may post open edits, whose
    // afterPost only records a level while m_postingForMove is set; the deferred rebuild is
    // requested only when the outermost change is done.
    GuardedConnect(VST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node, QTreeWidgetItem *previous) {
        // The view is still handling the move, messages of a refused post included: the tree
        // is rebuilt only after that.
        ++m_treeMoveDepth;
        RunGuarded([&] { nodeFocused(node, previous); });
        if (--m_treeMoveDepth == 0)
            rebuildTreeLater();
    });
    return panel;
}

// Creates one box with its navigation and editing toolbar; the box's action set is copied into the
// member passed as actions, and its QueryActions is kept in m_boxActions.
QGroupBox *TfrLigen::createBox(const QString &title, EditableQuery *query, BoxActions &actions, const QString &suffix)
{
    auto *box = new QGroupBox(title, clientArea());
    box->setObjectName(QStringLiteral("gb") + suffix);
    auto *layout = new QVBoxLayout(box);
    auto *bar = new QToolBar(box);
    bar->setObjectName(QStringLiteral("tb") + suffix);
    auto *component = new QueryActions(query, this, suffix);
    // Each box's keys act while the focus is in that box.
    component->useKeys({box});
    // Deletes go through deleteRow, which checks the lock and references and asks before removing.
    component->setDeleteHandler([this, query] { deleteRow(query); });
    actions = *component;
    bar->addActions({actions.Erster, actions.Vorheriger, actions.Naechster, actions.Letzter});
    bar->addSeparator();
    bar->addActions({actions.Bearbeiten, actions.Einfuegen, actions.Loeschen, actions.Bestaetigen, actions.Verwerfen,
                     actions.Aktualisieren});
    layout->addWidget(bar);
    component->updateActions();
    // The highlight in the tree goes where the box's own moves take its row.
    const int level = int(m_boxActions.size()) + 1;
    // Only moves and discards are followed here; inserts call showBoxesInTree in their handlers,
    // and posts rebuild the tree in afterPost.
    for (QAction *move : {actions.Erster, actions.Vorheriger, actions.Naechster, actions.Letzter, actions.Verwerfen,
                          actions.Aktualisieren})
        GuardedConnect(move, &QAction::triggered, this, [this, level] { showBoxesInTree(level); });
    m_boxActions.push_back(component);
    return box;
}

// Fills the league box; its insert checks the lock with edit = true, as editing a league does.
void TfrLigen::buildLigaBox()
{
    auto *layout = static_cast<QVBoxLayout *>(gbLiga->layout());
    m_boxActions[0]->setInsertHandler([this] {
        CheckEditable(true, 1);
        qr1->insert();
        showBoxesInTree(1);
    });
    layout->addWidget(new QLabel(QStringLiteral("Bezeichnung"), gbLiga));
    layout->addWidget(new DbEdit(qr1, QStringLiteral("BEZEICHNUNG"), gbLiga));
    auto *form = new QFormLayout;
    auto add = [this, form](const char *column, const char *label) {
        auto *edit = new DbEdit(qr1, QString::fromLatin1(column), gbLiga);
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    add("KURZNAME", "Kurzname");
    add("MAXRINGE", "Max.Ringe")->setToolTip(QStringLiteral("Maximale Ringe je Schütze"));
    add("MAXST", "Max. Stammschützen");
    add("MINST", "Mannschaftsstärke");
    add("GRUPPENANZAHL", "Gruppenanzahl");
    // Read-only, like the column, since the order changes only by dragging.
    add("REIHENFOLGE", "Reihenfolge")->setReadOnly(true);
    layout->addLayout(form);
    auto *einzelrang = new QGroupBox(QStringLiteral("Auswertung Einzelrang"), gbLiga);
    auto *einzelrangLayout = new QFormLayout(einzelrang);
    einzelrangLayout->addRow(QStringLiteral("Mindeststarts"), new DbEdit(qr1, QStringLiteral("MINDESTSTARTS"), einzelrang));
    layout->addWidget(einzelrang);
    layout->addWidget(new QLabel(QStringLiteral("Terminlisten-Fusstext"), gbLiga));
    auto *memo = new DbMemo(qr1, QStringLiteral("TERMINLISTEFUSSTEXT"), gbLiga);
    memo->setMaximumHeight(80);
    layout->addWidget(memo);
}

void TfrLigen::buildGruppeBox()
{
    auto *layout = static_cast<QVBoxLayout *>(gbGruppe->layout());
    // Group inserts post an open league edit and check the lock in insertGroup.
    m_boxActions[1]->setInsertHandler([this] { insertGroup(); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Bezeichnung"), new DbEdit(qr2, QStringLiteral("BEZEICHNUNG"), gbGruppe));
    form->addRow(QStringLiteral("Kurzname"), new DbEdit(qr2, QStringLiteral("KURZNAME"), gbGruppe));
    form->addRow(QStringLiteral("Anzahl Vereine"), new DbEdit(qr2, QStringLiteral("ANZAHLVEREINE"), gbGruppe));
    auto *reihenfolge = new DbEdit(qr2, QStringLiteral("REIHENFOLGE"), gbGruppe);
    reihenfolge->setReadOnly(true);
    form->addRow(QStringLiteral("Reihenfolge"), reihenfolge);
    auto *days = new QHBoxLayout;
    // The buttons show Monday first, but the stored numbers give Sunday 1 and Monday 2 to Saturday
    // 7.
    const std::pair<const char *, int> weekdays[] = {{"Mo", 2}, {"Di", 3}, {"Mi", 4}, {"Do", 5}, {"Fr", 6}, {"Sa", 7}, {"So", 1}};
    for (const auto &[text, day] : weekdays) {
        auto *button = new QRadioButton(QString::fromLatin1(text), gbGruppe);
        button->setProperty("wochentag", day);
        days->addWidget(button);
        rbWochentag.append(button);
        // A click stores the day only while the group is being edited; otherwise showWochentag
        // sets the buttons back to the stored day, so a click on a browsed group changes nothing.
        GuardedConnect(button, &QRadioButton::clicked, this, [this, day = day] {
            if (qr2->isEditing())
                qr2->setValue(QStringLiteral("WOCHENTAG"), day);
            else
                showWochentag();
        });
    }
    form->addRow(QStringLiteral("Wochentag"), days);
    layout->addLayout(form);
    // These three signals keep the buttons in step with the current group's stored or edited day.
    GuardedConnect(qr2, &EditableQuery::currentValuesChanged, this, &TfrLigen::showWochentag);
    GuardedConnect(qr2, &EditableQuery::currentRowChanged, this, &TfrLigen::showWochentag);
    GuardedConnect(qr2, &EditableQuery::stateChanged, this, &TfrLigen::showWochentag);
}

// Adds the free-team action and the club lookup with its search to the team box.
void TfrLigen::buildMannschaftBox()
{
    auto *layout = static_cast<QVBoxLayout *>(gbMannschaft->layout());
    // The toolbar that createBox named "tb" plus "Mannschaft".
    auto *bar = gbMannschaft->findChild<QToolBar *>(QStringLiteral("tbMannschaft"));
    acFreieManschaft = new QAction(QStringLiteral("Freie Mannschaft"), this);
    acFreieManschaft->setObjectName(QStringLiteral("acFreieManschaft"));
    acFreieManschaft->setToolTip(QStringLiteral("Freie Manschaft hinzufügen"));
    acFreieManschaft->setStatusTip(acFreieManschaft->toolTip());
    bar->addAction(acFreieManschaft);
    SetActionKey(acFreieManschaft, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), {gbMannschaft});
    GuardedConnect(acFreieManschaft, &QAction::triggered, this, &TfrLigen::acFreieManschaftExecute);
    // Inserting posts an open group edit, checks the lock and lets the user pick clubs; the
    // handler then throws SilentAbort in every case, so the action ends there even when teams were
    // added.
    m_boxActions[2]->setInsertHandler([this] {
        PostIfEditing(qr2);
        CheckEditable(false, 3);
        AddMannschaften();
        throw SilentAbort();
    });

    auto *form = new QFormLayout;
    auto *club = new QHBoxLayout;
    // The club fields are bound to the lookup, not to qr3; a team's club changes through the
    // search only.
    edVereinsNr = new DbEdit(qrVerein, QStringLiteral("VEREINSNR"), gbMannschaft);
    edVereinKurzname = new DbEdit(qrVerein, QStringLiteral("KURZNAME"), gbMannschaft);
    edVerein = new DbEdit(qrVerein, QStringLiteral("VEREIN"), gbMannschaft);
    club->addWidget(edVereinsNr);
    club->addWidget(edVereinKurzname);
    club->addWidget(edVerein, 1);
    // The lookup's own search: typed criteria, Enter chooses the club found.
    acVereinSuchen = new QAction(QStringLiteral("Suchen"), this);
    acVereinSuchen->setObjectName(QStringLiteral("acVereinSuchen"));
    auto *search = new QToolBar(gbMannschaft);
    search->addAction(acVereinSuchen);
    SetActionKey(acVereinSuchen, QKeySequence(Qt::CTRL | Qt::Key_F), {gbMannschaft});
    club->addWidget(search);
    // The same action starts a search and, while one is running, runs it.
    GuardedConnect(acVereinSuchen, &QAction::triggered, this, [this] {
        if (qrVerein->state() == EditableQuery::State::Search)
            runClubSearch();
        else
            startClubSearch();
    });
    form->addRow(QStringLiteral("Verein"), club);
    form->addRow(QStringLiteral("MannschaftsNr"), new DbEdit(qr3, QStringLiteral("MANNSCHAFTSNR"), gbMannschaft));
    form->addRow(QStringLiteral("SetzNr"), new DbEdit(qr3, QStringLiteral("SETZNR"), gbMannschaft));
    layout->addLayout(form);
}

// Marks the button of the current group's day. Exclusivity is switched off while checking, because
// an exclusive group cannot uncheck its last checked button; so no button stays checked when no
// day matches, such as a null day read as 0.
void TfrLigen::showWochentag()
{
    const int day = qr2->value(QStringLiteral("WOCHENTAG")).toInt();
    for (QRadioButton *button : rbWochentag) {
        button->setAutoExclusive(false);
        button->setChecked(button->property("wochentag").toInt() == day);
        button->setAutoExclusive(true);
    }
}

void TfrLigen::followTeamClub()
{
    // The search belongs to the team it was started on: another team ends it.
    if (qrVerein->state() == EditableQuery::State::Search) {
        // The search stays while its own team is current; a null m_clubSearchTeam means no team
        // owns it.
        if (KeyOf(qr3, "MANNSCHAFT_ID") == m_clubSearchTeam.toInt() && !m_clubSearchTeam.isNull())
            return;
        endClubSearch();
    }
    const QVariant club = qr3->isOpen() ? qr3->value(QStringLiteral("VEREIN_ID")) : QVariant();
    // No reread when the lookup already holds this club, so repeated signals for the same team
    // cost nothing.
    if (qrVerein->isOpen() && qrVerein->param(QStringLiteral("VEREIN_ID")) == club)
        return;
    // A null club, as with a closed qr3 or no current row, becomes 0, so the lookup is always
    // opened with a number.
    qrVerein->setParam(QStringLiteral("VEREIN_ID"), club.isNull() ? QVariant(0) : club);
    qrVerein->open();
}

// Needs a current team, whose key becomes the search's owner; followTeamClub ends the search when
// another team becomes current.
void TfrLigen::startClubSearch()
{
    if (qr3->currentRow() < 0)
        return;
    m_clubSearchTeam = qr3->value(QStringLiteral("MANNSCHAFT_ID"));
    qrVerein->enterSearch();
    // The criteria are typed at once, as in a list window's search.
    edVereinsNr->setFocus(Qt::OtherFocusReason);
    edVereinsNr->selectAll();
}

// The owner is cleared in every case, even when no search is running.
void TfrLigen::endClubSearch()
{
    m_clubSearchTeam = QVariant();
    if (qrVerein->state() != EditableQuery::State::Search)
        return;
    // Criteria left behind would filter the lookup's next reading of a team's club.
    qrVerein->clearCriteria();
    qrVerein->cancel();
}

// The field texts are read before endClubSearch, which clears the criteria and cancels the search.
void TfrLigen::runClubSearch()
{
    // What the fields show counts, whether or not the lookup took it yet.
    const QString nr = edVereinsNr->text();
    const QString kurzname = edVereinKurzname->text();
    const QString verein = edVerein->text();
    const int team = m_clubSearchTeam.toInt();
    endClubSearch();
    const int club = LeagueRules::FindVerein(dmH->coTNLX, nr, kurzname, verein);
    // Nothing is changed when no club is found, the search had no owner, no team is current, the
    // current team is not the owner, or the team already has that club; the lookup is only brought
    // back to the team's club. Otherwise the team row is opened for edit with the new club, and
    // the post is left to the user.
    if (club <= 0 || team <= 0 || qr3->currentRow() < 0 || KeyOf(qr3, "MANNSCHAFT_ID") != team
        || KeyOf(qr3, "VEREIN_ID") == club) {
        followTeamClub();
        return;
    }
    CheckEditable(false, 3);
    if (!qr3->isEditing())
        qr3->edit();
    qr3->setValue(QStringLiteral("VEREIN_ID"), club);
    followTeamClub();
}

// While a club search runs, Enter runs it and is consumed; otherwise the base window handles it.
bool TfrLigen::handleEnterKey(QKeyEvent *event)
{
    if (qrVerein->state() == EditableQuery::State::Search) {
        // A refusal ends the key's work here, as it ends an action's.
        RunGuarded([this] { runClubSearch(); });
        return true;
    }
    return TfrBaseChild::handleEnterKey(event);
}

// Only a plain Escape, on this window or a widget inside it, during a club search is taken. The
// ShortcutOverride is accepted so no shortcut fires, and the KeyPress ends the search and reloads
// the team's club.
bool TfrLigen::eventFilter(QObject *watched, QEvent *event)
{
    // Escape ends the club search first, before the team box's "Verwerfen" could take the key.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && qrVerein && qrVerein->state() == EditableQuery::State::Search) {
        const auto *pressed = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (pressed->key() == Qt::Key_Escape && pressed->modifiers() == Qt::NoModifier && widget
            && (widget == this || isAncestorOf(widget))) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            RunGuarded([this] {
                endClubSearch();
                followTeamClub();
            });
            return true;
        }
    }
    return TfrBaseChild::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tree

TTreeData TfrLigen::NodeData(const QTreeWidgetItem *node)
{
    // A null node gives a default TTreeData whose keys, as the checks elsewhere treat them, are 0.
    return node ? node->data(0, kNodeRole).value<TTreeData>() : TTreeData();
}

// Only league and group nodes can warn. The stated number, GRUPPENANZAHL for a league or
// ANZAHLVEREINE for a group, is compared with the child count. Example: a league stating 3 groups
// with 2 group nodes shows the icon.
bool TfrLigen::NodeShowsWarning(const QTreeWidgetItem *node)
{
    const TTreeData d = NodeData(node);
    if (d.MannschaftID > 0 || (d.LigenID == 0 && d.LigaGruppeID == 0))
        return false;
    return d.Nummer != node->childCount();
}

// Creates a node under parent, or at the top when parent is null, with its keys and number stored
// in kNodeRole. The caption gets a leading space; league nodes are blue, group and team nodes
// black.
QTreeWidgetItem *TfrLigen::AddNode(QTreeWidgetItem *parent, const QString &caption, int ligenId, int ligaGruppeId,
                                   int mannschaftId, int nummer)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(VST);
    node->setData(0, kNodeRole, QVariant::fromValue(TTreeData{caption, ligenId, ligaGruppeId, mannschaftId, nummer}));
    node->setText(0, QLatin1Char(' ') + caption);
    node->setForeground(0, parent ? QBrush(Qt::black) : QBrush(Qt::blue));
    return node;
}

// Rebuilds the whole tree from cuTree for the active season. m_fillingTree keeps nodeFocused from
// moving the boxes while the tree is cleared and refilled. Example rows (L1,G1,M1), (L1,G1,M2),
// (L1,G2,none), (L2,none,none) give L1 with G1 holding two teams and an empty G2, and an empty L2.
void TfrLigen::FillVST()
{
    cuTree->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    cuTree->open();
    m_fillingTree = true;
    VST->setUpdatesEnabled(false);
    VST->clear();
    int lastLiga = 0, lastGruppe = 0;
    QTreeWidgetItem *liga = nullptr, *gruppe = nullptr;
    while (cuTree->next()) {
        const int ligenId = cuTree->value(QStringLiteral("LIGEN_ID")).toInt();
        // A new league node starts whenever the league key changes from the previous row.
        if (ligenId != lastLiga) {
            lastLiga = ligenId;
            liga = AddNode(nullptr, cuTree->value(QStringLiteral("BEZEICHNUNG")).toString(), ligenId, 0, 0,
                           cuTree->value(QStringLiteral("GRUPPENANZAHL")).toInt());
        }
        const int gruppeId = cuTree->value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
        // A league without groups yields one row with no group key, read as 0.
        if (gruppeId <= 0)
            continue;
        if (gruppeId != lastGruppe) {
            lastGruppe = gruppeId;
            gruppe = AddNode(liga, cuTree->value(QStringLiteral("GBEZEICHNUNG")).toString(), ligenId, gruppeId, 0,
                             cuTree->value(QStringLiteral("ANZAHLVEREINE")).toInt());
        }
        const int mannschaftId = cuTree->value(QStringLiteral("MANNSCHAFT_ID")).toInt();
        if (mannschaftId <= 0)
            continue;
        const QString caption = TeamCaption(cuTree->value(QStringLiteral("KURZNAME")).toString(),
                                            cuTree->value(QStringLiteral("MANNSCHAFTSNR")).toInt());
        // A team's number is its seed, SETZNR.
        AddNode(gruppe, caption, ligenId, gruppeId, mannschaftId, cuTree->value(QStringLiteral("SETZNR")).toInt());
    }
    cuTree->close();
    VST->setUpdatesEnabled(true);
    m_fillingTree = false;
    // Everything is expanded after each rebuild, whatever was collapsed before.
    VST->expandAll();
}

// Unlike selectNode, m_selectingNode is not set, so focusing the node also moves the boxes through
// nodeFocused.
bool TfrLigen::SearchActiveNode(int ligenId, int ligaGruppeId, int mannschaftId)
{
    QTreeWidgetItem *node = findNode(TTreeData{QString(), ligenId, ligaGruppeId, mannschaftId, 0});
    if (!node)
        return false;
    VST->setCurrentItem(node);
    VST->scrollToItem(node, QAbstractItemView::PositionAtCenter);
    return true;
}

// Moves the boxes to the focused node's rows. Nothing happens for a null node, during a fill, or
// during selectNode. The guard asks for the deferred rebuild when it ends, unless an outer focus
// change is still in progress.
void TfrLigen::nodeFocused(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node || m_fillingTree || m_selectingNode)
        return;
    const TTreeData d = NodeData(node);
    ReleaseGuard rebuild([this] {
        if (m_treeMoveDepth == 0)
            rebuildTreeLater();
    });
    if (editOpen()) {
        // The open edits are posted before the boxes move on; a refused post keeps the tree on
        // the rows being edited, and the edit stays open.
        TTreeData back = editedNode();
        if (back.LigenID == 0)
            back = NodeData(previous);
        // While set, afterPost's rebuildTree only records its level, so the tree is not rebuilt
        // under the focus change.
        m_postingForMove = true;
        ReleaseGuard posted([this] { m_postingForMove = false; });
        try {
            // On a failed post, selectNode puts the highlight back without moving the boxes, and
            // the exception goes on.
            postOpenEdits();
        } catch (...) {
            selectNode(back);
            throw;
        }
    }
    // Only a query in browse state with a positive key is moved. The order is league, group, team,
    // because locating a master row reopens the detail query below it.
    auto locate = [](EditableQuery *query, int key) {
        if (key > 0 && query->state() == EditableQuery::State::Browse)
            query->locateKey(key);
    };
    locate(qr1, d.LigenID);
    locate(qr2, d.LigaGruppeID);
    locate(qr3, d.MannschaftID);
    if (cbAuto->isChecked())
        node->setExpanded(true);
}

bool TfrLigen::editOpen() const
{
    return qr1->isEditing() || qr2->isEditing() || qr3->isEditing();
}

void TfrLigen::postOpenEdits()
{
    for (EditableQuery *query : {qr1, qr2, qr3})
        PostIfEditing(query);
}

// Finds a node with exactly these three keys; a league node is found with zero group and team
// keys. Keys without a league key find nothing.
QTreeWidgetItem *TfrLigen::findNode(const TTreeData &keys) const
{
    for (QTreeWidgetItemIterator it(VST); keys.LigenID > 0 && *it; ++it) {
        const TTreeData n = NodeData(*it);
        if (n.LigenID == keys.LigenID && n.LigaGruppeID == keys.LigaGruppeID && n.MannschaftID == keys.MannschaftID)
            return *it;
    }
    return nullptr;
}

// Takes the deepest level being edited and its keys from the boxes, but only when the tree has a
// node for them; otherwise the keys are empty.
TTreeData TfrLigen::editedNode() const
{
    const int level = qr3->isEditing() ? 3 : qr2->isEditing() ? 2 : qr1->isEditing() ? 1 : 0;
    const TTreeData keys = level > 0 ? boxKeys(level) : TTreeData();
    return findNode(keys) ? keys : TTreeData();
}

// The team key is taken only when a group is current.
TTreeData TfrLigen::boxKeys(int level) const
{
    TTreeData keys;
    keys.LigenID = KeyOf(qr1, "LIGEN_ID");
    keys.LigaGruppeID = level >= 2 ? KeyOf(qr2, "LIGAGRUPPE_ID") : 0;
    keys.MannschaftID = level >= 3 && keys.LigaGruppeID > 0 ? KeyOf(qr3, "MANNSCHAFT_ID") : 0;
    return keys;
}

// Zero keys below the node's depth match any row. Example: the group node (5, 12, 0) shows the
// boxes when qr1 is on league 5 and qr2 on group 12, whatever team qr3 is on.
bool TfrLigen::showsBoxes(const TTreeData &node) const
{
    return node.LigenID > 0 && node.LigenID == KeyOf(qr1, "LIGEN_ID")
           && (node.LigaGruppeID == 0 || node.LigaGruppeID == KeyOf(qr2, "LIGAGRUPPE_ID"))
           && (node.MannschaftID == 0 || node.MannschaftID == KeyOf(qr3, "MANNSCHAFT_ID"));
}

// m_selectingNode keeps nodeFocused from moving the boxes. When no node matches, the current item
// becomes null and the selection is cleared; the result tells whether a node was found.
bool TfrLigen::selectNode(const TTreeData &keys)
{
    QTreeWidgetItem *found = findNode(keys);
    m_selectingNode = true;
    ReleaseGuard selected([this] { m_selectingNode = false; });
    VST->setCurrentItem(found);
    if (found)
        VST->scrollToItem(found);
    else
        VST->clearSelection();
    return found != nullptr;
}

// The highlight stays when the current node is at least this deep and matches the boxes. Example:
// with a team node current, a move at group level that keeps the same group leaves the team
// highlighted.
void TfrLigen::showBoxesInTree(int level)
{
    const QTreeWidgetItem *current = VST->currentItem();
    if (current && Depth(NodeData(current)) >= level && showsBoxes(NodeData(current)))
        return;
    selectNode(boxKeys(level));
}

// Rebuilds the tree after a post at level and highlights the posted row. During a post for a tree
// move, only the lowest level asked for is kept: 3 and then 2 keep 2.
void TfrLigen::rebuildTree(int level)
{
    if (m_postingForMove) {
        m_rebuildLevel = m_rebuildLevel > 0 ? std::min(m_rebuildLevel, level) : level;
        return;
    }
    // The highlighted node stays when it stands for the posted row: the boxes below, which the
    // post sent to their first rows, show its group and team again.
    const TTreeData shown = NodeData(VST->currentItem());
    FillVST();
    const TTreeData posted = boxKeys(level);
    if (Depth(shown) >= level && shown.LigenID == posted.LigenID
        && (level < 2 || shown.LigaGruppeID == posted.LigaGruppeID)
        && (level < 3 || shown.MannschaftID == posted.MannschaftID) && selectNode(shown)) {
        for (const auto &[query, key] : {std::pair{qr2, shown.LigaGruppeID}, std::pair{qr3, shown.MannschaftID}})
            if (key > 0 && query->state() == EditableQuery::State::Browse)
                query->locateKey(key);
        return;
    }
    // Otherwise the node of the posted row at that level is highlighted.
    selectNode(posted);
}

// Schedules one rebuild after the current event, only when a level was recorded and none is
// pending.
void TfrLigen::rebuildTreeLater()
{
    if (m_rebuildLevel == 0 || m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        // A move begun meanwhile rebuilds the tree when it is through.
        if (m_treeMoveDepth > 0 || m_rebuildLevel == 0)
            return;
        // The node the move went to shows the boxes; a node the tree went back to may need
        // the boxes below the posted row back on it.
        const TTreeData shown = NodeData(VST->currentItem());
        // When the current node matches the boxes, its own depth is used, so rebuildTree keeps it;
        // otherwise the recorded level puts the highlight on the posted row.
        const int level = showsBoxes(shown) ? Depth(shown) : m_rebuildLevel;
        m_rebuildLevel = 0;
        RunGuarded([this, level] { rebuildTree(level); });
    });
}

// ---------------------------------------------------------------- locks and editing

void TfrLigen::CheckEditable(bool edit, int /*kind*/)
{
    const LeagueRules::Lock lock = LeagueRules::SeasonLock(dmH->coTNLX, dmH->ActiveSaisonID());
    if (lock == LeagueRules::Lock::None || LeagueRules::LockLifted(edit, CtrlDown(), CurrentUser.PrgKey))
        return;
    InfoMessage(LeagueRules::LockNotice(lock));
    throw SilentAbort();
}

// The open league edit is posted and the lock checked before the new group row is inserted and
// highlighted.
void TfrLigen::insertGroup()
{
    PostIfEditing(qr1);
    CheckEditable(false, 2);
    qr2->insert();
    showBoxesInTree(2);
}

// Called for each team inserted, so each one checks the lock.
void TfrLigen::insertTeamRow()
{
    CheckEditable(false, 3);
    qr3->insert();
}

// The order is: no current row ends quietly, then the lock, then the reference check, then the
// question, then the removal.
void TfrLigen::deleteRow(EditableQuery *query)
{
    if (query->currentRow() < 0)
        return;
    // The lock answers before the question is asked.
    if (query == qr1)
        CheckEditable(true, 1);
    else
        CheckEditable(false, query == qr2 ? 2 : 3);
    CheckNotReferenced(*query);
    if (!Ui().question(TfrListBase::kDeleteQuestion))
        return;
    query->remove();
    // The deleted row's node stays until the tree is rebuilt; the highlight moves to the row shown now.
    showBoxesInTree(query == qr1 ? 1 : query == qr2 ? 2 : 3);
}

// Asks LeagueRules for the club's next team number in the active season.
int TfrLigen::GetNextManschaftsNr(int vereinId)
{
    return LeagueRules::NextMannschaftsNr(dmH->coTNLX, vereinId, dmH->ActiveSaisonID());
}

// True when the club has reached its limit in the group; the team's own key is passed along.
bool TfrLigen::CheckMannschaftLimit(int ligaGruppeId, int vereinId, int mannschaftId)
{
    return LeagueRules::MannschaftLimitReached(dmH->coTNLX, ligaGruppeId, vereinId, mannschaftId);
}

// Adds one team for each chosen club, and only when SelectVereine returns 1. Each team gets the
// club's next team number and is posted at once, so its limit question is asked per team; a
// refusal throws and skips the clubs after it.
void TfrLigen::AddMannschaften()
{
    PostIfEditing(qr3);
    QStringList vereine;
    if (SelectVereine(kRechtJeder, vereine) != 1)
        return;
    for (const QString &verein : vereine) {
        insertTeamRow();
        qr3->setValue(QStringLiteral("VEREIN_ID"), verein.toInt());
        qr3->setValue(QStringLiteral("MANNSCHAFTSNR"), GetNextManschaftsNr(verein.toInt()));
        qr3->post();
    }
    qrVerein->refresh();
}

// Adds a team for the blank club with team number 0, which TeamCaption shows without a number.
void TfrLigen::acFreieManschaftExecute()
{
    CheckEditable(false, 3);
    PostIfEditing(qr2);
    const int frei = dmH->GetBlankoVereinID();
    qr3->insert();
    qr3->setValue(QStringLiteral("VEREIN_ID"), frei);
    qr3->setValue(QStringLiteral("MANNSCHAFTSNR"), 0);
    qr3->post();
}

// Prints the league and group report in the given mode. The guard brings qr1 back to its first
// league and highlights that league's node.
void TfrLigen::Print(PrintMode mode)
{
    ReportEmailSubject = QStringLiteral("Aufstellung der Ligen und dessen Gruppen");
    // The report walked the leagues; the window shows the first one again, its tree node too.
    ReleaseGuard restore([this] {
        qr1->first();
        SearchActiveNode(qr1->value(QStringLiteral("LIGEN_ID")).toInt(), 0, 0);
    });
    CallPrintReport(rfLigen_Gruppen, mode, this, QStringLiteral("Ligen_Gruppen"));
    restore.release();
}

// ---------------------------------------------------------------- reordering and copying

bool TfrLigen::VSTDragOver(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift) const
{
    return source && target
           && LeagueTree::DropAllowed(KeysOf(NodeData(source)), KeysOf(NodeData(target)), shift.testFlag(Qt::ControlModifier));
}

// The lock is checked with the team-level kind before any drop; Drop checks it again inside its
// transaction.
void TfrLigen::VSTDragDrop(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift)
{
    CheckEditable(false, 3);
    MoveNode(source, target, shift);
}

// Builds the drop from the tree as shown: the keys of the source's siblings at their depth, and
// the target's row among its own siblings. After Drop, the source's level is rearranged in place
// or the copied group is added, and the boxes follow the source.
void TfrLigen::MoveNode(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift)
{
    if (!source || !target)
        return;
    const TTreeData s = NodeData(source);
    const TTreeData t = NodeData(target);
    QTreeWidgetItem *parent = source->parent();
    LeagueTree::DropInput input;
    input.source = KeysOf(s);
    input.target = KeysOf(t);
    input.ctrl = shift.testFlag(Qt::ControlModifier);
    const int siblings = parent ? parent->childCount() : VST->topLevelItemCount();
    for (int i = 0; i < siblings; ++i) {
        const TTreeData d = NodeData(parent ? parent->child(i) : VST->topLevelItem(i));
        input.shownLevel.push_back(d.MannschaftID > 0 ? d.MannschaftID : d.LigaGruppeID > 0 ? d.LigaGruppeID : d.LigenID);
    }
    input.targetRow = target->parent() ? target->parent()->indexOfChild(target) : VST->indexOfTopLevelItem(target);

    LeagueTree::DropResult result;
    try {
        result = LeagueTree::Drop(dmH->coTNLX, dmH->ActiveSaisonID(), input);
    } catch (...) {
        // Nothing was stored: the tree must not show the move.
        rebuildOn(s);
        throw;
    }
    // A locked season wrote nothing; the notice is shown and the action ends.
    if (result.lock != LeagueRules::Lock::None) {
        InfoMessage(LeagueRules::LockNotice(result.lock));
        throw SilentAbort();
    }
    // Source or target was deleted since the tree was built: the tree is rebuilt and the source
    // highlighted again.
    if (result.stale) {
        rebuildOn(s);
        return;
    }
    switch (result.action) {
    case LeagueTree::Action::Nothing:
        return;
    case LeagueTree::Action::CopyGruppe:
        addCopiedGroup(target, s, result.newLigaGruppeId);
        return;
    case LeagueTree::Action::MoveLiga:
        // Moves keep the source in its own level, so the source's parent is rearranged; a group
        // dropped on another league's group takes that place in its own league.
        arrangeLevel(parent, result.order);
        showMoved(source, qr1);
        return;
    case LeagueTree::Action::MoveGruppe:
    case LeagueTree::Action::GruppeFirst:
        arrangeLevel(parent, result.order);
        showMoved(source, qr2);
        return;
    case LeagueTree::Action::MoveMannschaft:
        arrangeLevel(parent, result.order);
        showMoved(source, qr3);
        return;
    }
}

// Rebuilds the tree from the database and highlights the node with these keys, moving the boxes to
// it.
void TfrLigen::rebuildOn(const TTreeData &node)
{
    FillVST();
    SearchActiveNode(node.LigenID, node.LigaGruppeID, node.MannschaftID);
}

// Reorders one level's nodes to order without rebuilding the tree. Taking and adding items again
// loses their expanded state, so the expanded nodes and their expanded children are recorded first
// and expanded again afterwards. m_fillingTree keeps nodeFocused out meanwhile.
void TfrLigen::arrangeLevel(QTreeWidgetItem *parent, const std::vector<int> &order)
{
    m_fillingTree = true;
    QList<QTreeWidgetItem *> expanded;
    QList<QTreeWidgetItem *> nodes;
    const int count = parent ? parent->childCount() : VST->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : VST->topLevelItem(i);
        nodes.append(node);
        if (node->isExpanded())
            expanded.append(node);
        for (int j = 0; j < node->childCount(); ++j)
            if (node->child(j)->isExpanded())
                expanded.append(node->child(j));
    }
    // A node's place in order; a key not in order ranks after all of them. Example: with order 7,
    // 3, 9, key 9 ranks 2 and key 4 ranks 3.
    auto rank = [&order](const QTreeWidgetItem *node) {
        const TTreeData d = NodeData(node);
        const int key = d.MannschaftID > 0 ? d.MannschaftID : d.LigaGruppeID > 0 ? d.LigaGruppeID : d.LigenID;
        const auto it = std::find(order.begin(), order.end(), key);
        return it == order.end() ? int(order.size()) : int(it - order.begin());
    };
    // Nodes no longer stored keep their place behind the stored ones.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&rank](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return rank(a) < rank(b); });
    // Taken from the end so the remaining indices stay valid.
    for (int i = count - 1; i >= 0; --i) {
        if (parent)
            parent->takeChild(i);
        else
            VST->takeTopLevelItem(i);
    }
    for (QTreeWidgetItem *node : nodes) {
        TTreeData d = NodeData(node);
        // A team's number is its seed, which the drop has just stored.
        if (d.MannschaftID > 0 && rank(node) < int(order.size())) {
            d.Nummer = rank(node) + 1;
            node->setData(0, kNodeRole, QVariant::fromValue(d));
        }
    }
    if (parent)
        parent->addChildren(nodes);
    else
        VST->addTopLevelItems(nodes);
    for (QTreeWidgetItem *node : expanded)
        node->setExpanded(true);
    m_fillingTree = false;
}

// Adds the copied group under the target league, after its other groups, with the source group's
// caption and the copy's teams as stored. The left join yields a row for a stored group without
// teams; when no row comes back, nothing is added.
void TfrLigen::addCopiedGroup(QTreeWidgetItem *liga, const TTreeData &source, int newLigaGruppeId)
{
    const TTreeData l = NodeData(liga);
    Query teams(dmH->coTNLX, QStringLiteral("SELECT M.MANNSCHAFT_ID, M.MANNSCHAFTSNR, M.SETZNR, V.KURZNAME, G.ANZAHLVEREINE "
                                            "FROM LIGENGRUPPEN G LEFT JOIN MANNSCHAFTEN M ON (M.LIGAGRUPPE_ID = G.LIGAGRUPPE_ID) "
                                            "LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                                            "WHERE G.LIGAGRUPPE_ID = :LIGAGRUPPE_ID ORDER BY M.SETZNR, M.MANNSCHAFT_ID"));
    teams.setParam(QStringLiteral("LIGAGRUPPE_ID"), newLigaGruppeId);
    teams.open();
    QTreeWidgetItem *gruppe = nullptr;
    while (teams.next()) {
        if (!gruppe)
            gruppe = AddNode(liga, source.Caption, l.LigenID, newLigaGruppeId, 0,
                             teams.value(QStringLiteral("ANZAHLVEREINE")).toInt());
        const int mannschaftId = teams.value(QStringLiteral("MANNSCHAFT_ID")).toInt();
        if (mannschaftId > 0)
            AddNode(gruppe, TeamCaption(teams.value(QStringLiteral("KURZNAME")).toString(),
                                        teams.value(QStringLiteral("MANNSCHAFTSNR")).toInt()),
                    l.LigenID, newLigaGruppeId, mannschaftId, teams.value(QStringLiteral("SETZNR")).toInt());
    }
    if (!gruppe)
        return;
    liga->setExpanded(true);
    gruppe->setExpanded(true);
    // The copy is the league's new group: current in the tree and in the box of groups.
    VST->setCurrentItem(gruppe);
    qr2->refresh();
    nodeFocused(gruppe, nullptr);
    VST->scrollToItem(gruppe);
}

// The level's query is reread in its new order before the node is focused, so the box can locate
// the moved row.
void TfrLigen::showMoved(QTreeWidgetItem *node, EditableQuery *query)
{
    query->refresh();
    VST->setCurrentItem(node);
    nodeFocused(node, nullptr);
    VST->scrollToItem(node);
}

// The getters pass through to LeagueTree on the window's connection; an unstored row gives 0.
int TfrLigen::GetLigenreihenfolge(int ligenId)
{
    return LeagueTree::GetLigenreihenfolge(dmH->coTNLX, ligenId);
}

int TfrLigen::GetLigenGruppenReihenfolge(int ligaGruppeId)
{
    return LeagueTree::GetLigenGruppenReihenfolge(dmH->coTNLX, ligaGruppeId);
}

int TfrLigen::GetManschaftSetzNr(int mannschaftId)
{
    return LeagueTree::GetManschaftSetzNr(dmH->coTNLX, mannschaftId);
}

// After storing the number, the query is reread and put back on the changed row, so the box keeps
// showing it in its new place.
void TfrLigen::SetLigenreihenfolge(int ligenId, int reihenfolge)
{
    LeagueTree::SetLigenreihenfolge(dmH->coTNLX, ligenId, reihenfolge);
    qr1->refresh();
    qr1->locateKey(ligenId);
}

void TfrLigen::SetLigaGruppeReihenfolge(int ligaGruppeId, int reihenfolge)
{
    LeagueTree::SetLigaGruppeReihenfolge(dmH->coTNLX, ligaGruppeId, reihenfolge);
    qr2->refresh();
    qr2->locateKey(ligaGruppeId);
}

void TfrLigen::SetManschaftSetzNr(int mannschaftId, int setzNr)
{
    LeagueTree::SetManschaftSetzNr(dmH->coTNLX, mannschaftId, setzNr);
    qr3->refresh();
    qr3->locateKey(mannschaftId);
}

// Returns the new group's key, 0 when the source group is not stored; the tree and the boxes are
// not updated here.
int TfrLigen::CopyLigaGruppe(int ligaGruppeId, int ligenId)
{
    return LeagueTree::CopyLigenGruppe(dmH->coTNLX, ligaGruppeId, ligenId);
}
