/*
 * Edits, side by side, two lists: the group sizes of the active season's discipline, and the
 * pairing keys of the selected group size. qr1 follows the active season's DISZIPLIN_ID as its
 * master, and qr2 follows qr1's GRUPPEN_ID, so a move in the season or in the group list reloads
 * the keys shown. The form's usual view stack gets a splitter holding both grids, and the key list
 * gets its own toolbar of query actions. A menu action copies all keys of another chosen
 * discipline into the active one, then refreshes both lists.
 */
#include "Paarungsschluessel.h"

#include "DM0.h"
#include "Errors.h"
#include "Wexllib.h"
#include "WexllibUi.h"
#include "Disziplinen.h"
#include "GuardedConnect.h"
#include "ReportFormular.h"
#include "UserInteraction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>

const QString TfrPaarungsschluessel::kGruppenzahlFehlt =
    QStringLiteral("Bitte geben Sie die Gruppenzahl ein (die Anzahl der Mannschaften einer Gruppe).");
const QString TfrPaarungsschluessel::kDeleteGroupQuestion =
    QStringLiteral("Wollen Sie wirklich die aktuelle Gruppe und dessen Paarungsschlüsseln löschen?");

TfrPaarungsschluessel::TfrPaarungsschluessel(QWidget *parent)
    : TfrListBase(parent)
{
    qr1->setSql(QStringLiteral("SELECT G.GRUPPEN_ID, G.DISZIPLIN_ID, G.GRUPPENZAHL, D.WETTKAMPFNR FROM GRUPPEN G "
                               "JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = G.DISZIPLIN_ID) ORDER BY G.GRUPPENZAHL"));
    qr1->setKeyLink(QStringLiteral("GRUPPEN"), QStringLiteral("GRUPPEN_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_GRUPPEN_ID"));
    qr1->setColumnHidden(QStringLiteral("GRUPPEN_ID"), true);
    qr1->setColumnHidden(QStringLiteral("DISZIPLIN_ID"), true);
    // The group sizes of the active season's discipline; a new one belongs to it.
    qr1->setMaster(dmH->qrAktiveSaison, {}, {{QStringLiteral("DISZIPLIN_ID"), QStringLiteral("DISZIPLIN_ID")}});
    setDeleteQuestion(kDeleteGroupQuestion);
    // A group size without its number of teams would match no group.
    qr1->beforePost = [](EditableQuery &q) {
        // toInt() yields 0 for an empty or non-numeric value, so a blank entry is refused here as
        // well as 0 or a negative count; the throw stops the post after the message.
        if (q.value(QStringLiteral("GRUPPENZAHL")).toInt() <= 0) {
            InfoMessage(kGruppenzahlFehlt);
            throw SilentAbort();
        }
    };
    setReport(rfPaarungsschluessel, QStringLiteral("Paarungsschlüssel"), QStringLiteral("Paarungsschlüssel"));
    setLayoutStore(QStringLiteral("Paarungsschluessel"), {});
    registerReportDataset(QStringLiteral("Gruppen"), qr1);

    qr2 = new EditableQuery(dmH->coTNLX, this);
    qr2->setObjectName(QStringLiteral("qr2"));
    qr2->setSql(QStringLiteral("SELECT PAARSCHLUESSEL_ID, GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR "
                               "FROM PAARUNGSSCHLUESSEL ORDER BY DURCHGANGNR, PAARUNGNR"));
    qr2->setKeyLink(QStringLiteral("PAARUNGSSCHLUESSEL"), QStringLiteral("PAARSCHLUESSEL_ID"));
    qr2->setGeneratorLink(QStringLiteral("GEN_PAARUNGSSCHLUESSEL_ID"));
    qr2->setColumnHidden(QStringLiteral("PAARSCHLUESSEL_ID"), true);
    qr2->setColumnHidden(QStringLiteral("GRUPPEN_ID"), true);
    // The keys are filtered by the current group row through GRUPPEN_ID, which is why appending a
    // key is disabled below while there is no group row.
    qr2->setMaster(qr1, {}, {{QStringLiteral("GRUPPEN_ID"), QStringLiteral("GRUPPEN_ID")}});
    watchQuery(qr2);
    registerReportDataset(QStringLiteral("Paarungen"), qr2);

    gr2 = new DbGrid(clientArea());
    gr2->setObjectName(QStringLiteral("gr2"));

    // The two lists stand side by side; no detail view.
    views->removeWidget(gr1);
    auto *splitter = new QSplitter(clientArea());
    splitter->addWidget(gr1);
    gr1->show(); // taking it out of the view stack hid it
    auto *keys = new QWidget(splitter);
    auto *keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    auto *keyBar = new QToolBar(keys);
    keyBar->setObjectName(QStringLiteral("tbPaarungen"));
    acPaarungen = new QueryActions(qr2, this, QStringLiteral("2"));
    acPaarungen->setGrid(gr2);
    // The pairings' keys are the record keys, in their own part of the window.
    acPaarungen->useKeys({keys});
    acAppend2 = acPaarungen->Einfuegen;
    acAppend2->setText(QStringLiteral("Append"));
    acAppend2->setObjectName(QStringLiteral("acAppend2"));
    acBearbeiten2 = acPaarungen->Bearbeiten;
    acLoeschen2 = acPaarungen->Loeschen;
    acBestaetigen2 = acPaarungen->Bestaetigen;
    acVerwerfen2 = acPaarungen->Verwerfen;
    keyBar->addActions({acPaarungen->Erster, acPaarungen->Vorheriger, acPaarungen->Naechster, acPaarungen->Letzter});
    keyBar->addSeparator();
    keyBar->addActions({acBearbeiten2, acAppend2, acLoeschen2, acBestaetigen2, acVerwerfen2, acPaarungen->Aktualisieren});
    // Moving to the last row before insert() matches the Append label: the new key is started from
    // the end of the list, and the grid opens its first cell for typing at once.
    acPaarungen->setInsertHandler([this] {
        qr2->last();
        qr2->insert();
        EditFirstCell(gr2);
    });
    acPaarungen->setDeleteHandler([this] {
        // currentRow() is negative when the list is empty or no row is current; then no question
        // is asked and nothing is removed, otherwise the row goes only after the user confirms.
        if (qr2->currentRow() >= 0 && Ui().question(kDeleteQuestion))
            qr2->remove();
    });
    keysLayout->addWidget(keyBar);
    keysLayout->addWidget(gr2, 1);
    splitter->addWidget(keys);
    // Index 0 of the view stack is now the splitter, and making it current shows both lists in
    // place of any other page.
    views->insertWidget(0, splitter);
    views->setCurrentIndex(0);
    acEinfuegen->setText(QStringLiteral("Append"));
    setEditInGrid(true);

    lbDisziplin = new QLabel(this);
    lbDisziplin->setObjectName(QStringLiteral("lbDisziplin"));
    SetBlueCaption(lbDisziplin);
    tbSearch->addWidget(lbDisziplin);

    acPaarungsschluesselKopieren = new QAction(QStringLiteral("Paarungsschlüssel kopieren"), this);
    acPaarungsschluesselKopieren->setObjectName(QStringLiteral("acPaarungsschluesselKopieren"));
    menuBar()->addMenu(QStringLiteral("Bearbeiten"))->addAction(acPaarungsschluesselKopieren);
    GuardedConnect(acPaarungsschluesselKopieren, &QAction::triggered, this, &TfrPaarungsschluessel::PaarungsschluesselKopieren);

    setGridColumns({{QStringLiteral("GRUPPENZAHL"), 110}, {QStringLiteral("WETTKAMPFNR"), 110}});
    openData();
    qr2->open();
    gr2->setQuery(qr2);
    gr2->setColumns({{QStringLiteral("DURCHGANGNR"), 95}, {QStringLiteral("PAARUNGNR"), 85},
                     {QStringLiteral("HEIMSETZNR"), 90}, {QStringLiteral("GASTSETZNR"), 90}});
    // A key belongs to a group size: none is added without one, nor while the group size is typed.
    auto updateKeyActions = [this] {
        // updateActions() sets the usual enabled states first; Append is then only narrowed by
        // AND, so this never enables an action the query actions turned off. Example: with a group
        // row current but its GRUPPENZAHL being typed, isEditing() is true and Append stays
        // disabled.
        acPaarungen->updateActions();
        acAppend2->setEnabled(acAppend2->isEnabled() && qr1->currentRow() >= 0 && !qr1->isEditing());
    };
    // Both queries' state and row changes feed it, since the condition reads qr1's row and editing
    // state as well as qr2's; the direct call below sets the states once before any signal
    // arrives.
    GuardedConnect(qr2, &EditableQuery::stateChanged, this, updateKeyActions);
    GuardedConnect(qr2, &EditableQuery::currentRowChanged, this, updateKeyActions);
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, updateKeyActions);
    GuardedConnect(qr1, &EditableQuery::currentRowChanged, this, updateKeyActions);
    updateKeyActions();
    lbDisziplin->setText(QStringLiteral("Paarungsschlüssel für Disziplin: ") + dmH->GetDisziplinInfo());
    resize(760, 480);
}

void TfrPaarungsschluessel::PaarungsschluesselKopieren()
{
    Ui().information(QStringLiteral("Wählen Sie nun die Disziplin aus aus dieser die die Paarungsschlüssel kopieren wollen"));
    QString text;
    // text receives the chosen discipline's description for the confirmation below, and source its
    // id.
    const int source = SelectDisziplinMitText(kRechtJeder, text);
    if (!Ui().question(QStringLiteral("Wollen Sie wirklich alle Paarungsschlüssel der Disziplin \r\n") + text
                       + QStringLiteral(" kopieren?")))
        return;
    // The target is the discipline of the active season, which is also the one the group list is
    // filtered by.
    const int target = dmH->qrAktiveSaison->value(QStringLiteral("DISZIPLIN_ID")).toInt();
    // Without a discipline to copy from or to, nothing is copied.
    if (source > 0 && target > 0)
        dmH->CopyDisziplinen(source, target);
    // Both lists reload after a confirmed copy, even when nothing was copied, so they show what
    // the database holds now.
    qr1->refresh();
    qr2->refresh();
}
