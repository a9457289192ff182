#pragma once

#include "BaseChild.h"
#include "ReportFormular.h"

#include <QStyledItemDelegate>

#include <functional>

class QTableWidget;
class TdmCheck;

// The shooter evaluation for one pass number, shown modally: the evaluation window unless
// another opener is set; an empty opener disables the jumps to it.
using AuswertungSchuetzeOpener = std::function<int(int passNr)>;
void SetAuswertungSchuetzeOpener(AuswertungSchuetzeOpener opener);
bool HasAuswertungSchuetze();
// The modal result; 0 while the opener is empty.
int ShowAuswertungSchuetze(int passNr);

// Draws the check-result grid: the level icon in "Typ", the message from its top left corner
// in "Meldung", broken only at its own line breaks.
class TPruefungsergebnisDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The icon of a level (2 error, 3 warning), 24 by 24.
    static QImage LevelIcon(int level);
};

// The messages of the last check run: number, level and text, printable, and the jump to the
// evaluation of the shooter a message is about.
class TfrPruefungsergebnis : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrPruefungsergebnis(QWidget *parent = nullptr);

    enum Columns { colFixed, colNr, colTyp, colMeldung };
    static constexpr int kRowHeight = 20;
    static constexpr int kMinMessageRowHeight = 27;

    QTableWidget *sgPruefungsergebnis = nullptr;
    QAction *acPruefungStarten, *acVorschau, *acDrucken, *acEmail, *acAuswertungSchuetzen;
    QMenu *mnDrucken = nullptr;
    QToolBar *tbPruefung = nullptr;

    void acPruefungStartenExecute();
    void Print(PrintMode mode);
    void acAuswertungSchuetzenExecute();

    // The pass number of the message in grid row r (0-based); -1 for a row of no message.
    int PassNrOfRow(int row) const;

    static const QString kReportTitle;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearGrid();
    void fitRowHeights();
    void updateActions();

    // Pass numbers of the messages as the grid shows them.
    std::vector<int> m_passNrs;
};

// Opens the check-result window with the messages of the run just made; a window that is
// already open shows them too.
TfrPruefungsergebnis *ShowPruefungsergebnis();
