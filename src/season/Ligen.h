#pragma once

#include "BaseChild.h"
#include "DbControls.h"
#include "EditableQuery.h"
#include "Query.h"
#include "QueryActions.h"

#include <QMetaType>

#include <memory>
#include <vector>

class DbEdit;
class QCheckBox;
class QGroupBox;
class QRadioButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// What a node of the league tree stands for; its kind follows from which keys are set.
struct TTreeData {
    QString Caption;
    int LigenID = 0;
    int LigaGruppeID = 0;
    int MannschaftID = 0;
    int Nummer = 0; // league: GRUPPENANZAHL, group: ANZAHLVEREINE, team: SETZNR
};
Q_DECLARE_METATYPE(TTreeData)

// The structure of the active season: its leagues, each league's groups and each group's teams,
// as a tree and in three editor boxes.
class TfrLigen : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrLigen(QWidget *parent = nullptr);
    ~TfrLigen() override;

    // Navigation and update bar of one editor box.
    using BoxActions = QueryActionSet;

    EditableQuery *qr1 = nullptr; // leagues
    EditableQuery *qr2 = nullptr; // groups of the current league
    EditableQuery *qr3 = nullptr; // teams of the current group
    EditableQuery *qrVerein = nullptr; // the current team's club
    std::unique_ptr<Query> cuTree;

    QTreeWidget *VST = nullptr;
    QAction *acTreeAktualisieren = nullptr;
    QAction *acTreeOeffnen = nullptr;
    QAction *acTreeSchliessen = nullptr;
    QCheckBox *cbAuto = nullptr;
    BoxActions acLiga{};
    BoxActions acGruppe{};
    BoxActions acMannschaft{};
    QAction *acFreieManschaft = nullptr;
    QAction *acVereinSuchen = nullptr;
    QAction *acVorschau = nullptr;
    QAction *acDrucken = nullptr;
    QAction *acEmail = nullptr;
    QGroupBox *gbLiga = nullptr;
    QGroupBox *gbGruppe = nullptr;
    QGroupBox *gbMannschaft = nullptr;
    QList<QRadioButton *> rbWochentag; // "Mo" .. "Sa", "So"
    // The club lookup's fields: the current team's club, or the criteria of its search.
    DbEdit *edVereinsNr = nullptr;
    DbEdit *edVereinKurzname = nullptr;
    DbEdit *edVerein = nullptr;

    void FillVST();
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &caption, int ligenId, int ligaGruppeId,
                             int mannschaftId, int nummer);
    bool SearchActiveNode(int ligenId, int ligaGruppeId, int mannschaftId);
    // Returns when the operation may proceed; otherwise the lock's notice and the silent abort.
    void CheckEditable(bool edit, int kind);
    int GetNextManschaftsNr(int vereinId);
    bool CheckMannschaftLimit(int ligaGruppeId, int vereinId, int mannschaftId);
    void AddMannschaften();
    void acFreieManschaftExecute();
    void Print(PrintMode mode);

    // Drag and drop in the tree: may the source be dropped on the target, and the drop itself
    // (the lock first, then MoveNode).
    bool VSTDragOver(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift) const;
    void VSTDragDrop(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift);
    // Carries out a drop: reorders leagues, groups or teams, or copies a group with Ctrl held.
    void MoveNode(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers shift);
    int GetLigenreihenfolge(int ligenId);
    int GetLigenGruppenReihenfolge(int ligaGruppeId);
    int GetManschaftSetzNr(int mannschaftId);
    // Store the number, then show the changed row in its editor box.
    void SetLigenreihenfolge(int ligenId, int reihenfolge);
    void SetLigaGruppeReihenfolge(int ligaGruppeId, int reihenfolge);
    void SetManschaftSetzNr(int mannschaftId, int setzNr);
    // The new group's key.
    int CopyLigaGruppe(int ligaGruppeId, int ligenId);

    static TTreeData NodeData(const QTreeWidgetItem *node);
    // A league or group whose stated number differs from its children shows the warning picture.
    static bool NodeShowsWarning(const QTreeWidgetItem *node);

    static const QString kLockVandrello;
    static const QString kLockErgebnisse;
    static const QString kLockWettkampfplan;
    static const QString kLimitQuestion;

protected:
    bool handleEnterKey(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createQueries();
    QWidget *createTreePanel();
    QGroupBox *createBox(const QString &title, EditableQuery *query, BoxActions &actions, const QString &suffix);
    void buildLigaBox();
    void buildGruppeBox();
    void buildMannschaftBox();
    void nodeFocused(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    bool editOpen() const;
    // Posts the open edits along the editing chain, the league first.
    void postOpenEdits();
    QTreeWidgetItem *findNode(const TTreeData &keys) const;
    // The node of the rows being edited; none when such a row is not in the tree yet.
    TTreeData editedNode() const;
    // The keys of the rows the boxes show, down to the level (1 league, 2 group, 3 team).
    TTreeData boxKeys(int level) const;
    // Does the node stand for the rows the boxes show?
    bool showsBoxes(const TTreeData &node) const;
    // Highlights the node of these keys (none when it is not in the tree) without moving the
    // boxes; false when there is no such node.
    bool selectNode(const TTreeData &keys);
    // Puts the highlight on the node of the boxes' rows at the level, unless the highlighted
    // node shows those rows that deep already.
    void showBoxesInTree(int level);
    // After a post: the tree rebuilt, highlighting what the boxes show.
    void rebuildTree(int level);
    // A post during a move in the tree must not rebuild the tree under the view's own handling
    // of that move: the tree is rebuilt right after it.
    void rebuildTreeLater();
    void startClubSearch();
    void endClubSearch();
    void insertGroup();
    void insertTeamRow();
    void deleteRow(EditableQuery *query);
    void followTeamClub();
    void runClubSearch();
    void showWochentag();
    // After a drop: the tree again as the database holds it, on the node with these keys.
    void rebuildOn(const TTreeData &node);
    // Puts the children of parent (the top level for none) in the stored order of a level.
    void arrangeLevel(QTreeWidgetItem *parent, const std::vector<int> &order);
    void addCopiedGroup(QTreeWidgetItem *liga, const TTreeData &source, int newLigaGruppeId);
    void showMoved(QTreeWidgetItem *node, EditableQuery *query);

    bool m_fillingTree = false;
    bool m_selectingNode = false;   // the window moves the highlight itself: the boxes stay
    bool m_postingForMove = false;  // open edits are posted because the tree moves on
    bool m_rebuildPending = false;
    int m_rebuildLevel = 0;         // the topmost level posted while the rebuild waits
    int m_treeMoveDepth = 0;        // the tree's move being handled
    QVariant m_clubSearchTeam;      // the team the club search was started on
    std::vector<QueryActions *> m_boxActions; // liga, gruppe, mannschaft
};
