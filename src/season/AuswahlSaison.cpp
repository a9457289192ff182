/*
 * Builds a modal picker over the data module's active-season query and, through
 * SelectAktiveSaison, stores whichever row the grid is left on. The grid is bound to
 * dmH->qrAktiveSaison, so moving in the grid moves that shared query. The take-over action and row
 * activation both end the dialog with mrOk, but only when the data module reports a positive
 * active season ID. SelectAktiveSaison refreshes and positions the query before showing the
 * dialog, writes the choice to the settings row and the INI file on mrOk, and in every case puts
 * the query back on the stored season afterwards.
 */
#include "AuswahlSaison.h"

#include "DM0.h"
#include "DbGrid.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "Readini.h"

#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

TfrAuswahlSaison::TfrAuswahlSaison(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frAuswahlSaison"));
    setWindowTitle(QStringLiteral("Auswahl Saison"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *header = new QLabel(QStringLiteral("<b>Saison</b><br>Aktive Saison auswählen"), central);
    header->setObjectName(QStringLiteral("lbWizardHeader"));
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);
    grSaisonen = new DbGrid(central);
    grSaisonen->setObjectName(QStringLiteral("grSaisonen"));
    grSaisonen->setQuery(dmH->qrAktiveSaison);
    grSaisonen->setColumns({{QStringLiteral("SPORTJAHR"), 70}, {QStringLiteral("BEZEICHNUNG"), 200},
                            {QStringLiteral("WETTKAMPFNR"), 90}, {QStringLiteral("DISZIPLIN"), 200}});
    layout->addWidget(grSaisonen, 1);
    fitWidthToColumns(grSaisonen);
    setCentralWidget(central);

    acUebernehmen = new QAction(QStringLiteral("Übernehmen"), this);
    acUebernehmen->setObjectName(QStringLiteral("acUebernehmen"));
    auto *bar = addToolBar(QStringLiteral("Auswahl"));
    bar->addAction(acBeenden);
    bar->addAction(acUebernehmen);
    // Left and taken as a picker is: Escape, Ctrl+Return.
    SetActionKey(acBeenden, QKeySequence(Qt::Key_Escape));
    SetActionKey(acUebernehmen, QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Shared by the toolbar action and the grid's row activation. With no season under the cursor
    // (an ID of 0 or below), the dialog stays open.
    auto takeOver = [this] {
        if (dmH->ActiveSaisonID() > 0)
            setModalResult(mrOk);
    };
    GuardedConnect(acUebernehmen, &QAction::triggered, this, takeOver);
    GuardedConnect(grSaisonen, &DbGrid::rowActivated, this, takeOver);
    resize(620, 400);
    // Centred on the available area of the window's screen; with no screen, the position is left
    // as it is.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrAuswahlSaison::~TfrAuswahlSaison()
{
    // The grid must not outlive its hold on the shared query.
    grSaisonen->setQuery(nullptr);
}

int SelectAktiveSaison()
{
    TfrAuswahlSaison dialog;
    // Refreshed before showing so the grid lists the current seasons. If no row is current
    // afterwards, the first one is selected so that a take-over has a season to store.
    dmH->qrAktiveSaison->refresh();
    if (dmH->qrAktiveSaison->currentRow() < 0)
        dmH->qrAktiveSaison->first();
    const int result = dialog.showModal();
    if (result == TfrBase::mrOk) {
        EditableQuery *settings = dmH->qrEinstellungen;
        if (!settings->isOpen())
            settings->open();
        // The season written is the one the query stands on after the dialog, which is the row
        // last chosen in the grid.
        settings->edit();
        settings->setValue(QStringLiteral("ACTIVESAISON_ID"), dmH->ActiveSaisonID());
        settings->post();
        // Written only after the settings row is posted, so both hold the same season.
        ReadWriteProgramIni(kIniWrite);
    }
    // What the program works on is always the season that was chosen: a cancelled choice
    // puts the query back on the stored one.
    dmH->PositionAktiveSaison();
    return result;
}
