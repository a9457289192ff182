/*
 * A modal dialog asks for an age range. The constructor lays out two number edits starting at 0
 * and an Übernehmen action whose handler checks the range before closing. SelectAlterVonBis
 * creates the dialog in the global pointer, runs it, and copies both ages out before freeing it.
 */
#include "AuswahlAlterVonBis.h"

#include "AuswahlMindeststarts.h"
#include "GuardedConnect.h"
#include "NumEdit.h"
#include "Wexllib.h"

#include <QFormLayout>

// Set only while SelectAlterVonBis runs, and null at all other times.
TfrAuswahlAlterVonBis *frAuswahlAlterVonBis = nullptr;

const QString TfrAuswahlAlterVonBis::kBisKleinerVon =
    QStringLiteral("Das Alter \"bis\" darf nicht kleiner sein als das Alter \"von\".");

TfrAuswahlAlterVonBis::TfrAuswahlAlterVonBis(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frAuswahlAlterVonBis"));
    setWindowTitle(QStringLiteral("Auswahl Alter von bis"));
    auto *content = new QWidget(this);
    edVon = new TNumEdit(content);
    edVon->setObjectName(QStringLiteral("edVon"));
    edVon->SetNumber(0);
    edBis = new TNumEdit(content);
    edBis->setObjectName(QStringLiteral("edBis"));
    edBis->SetNumber(0);
    auto *layout = new QFormLayout(content);
    layout->addRow(QStringLiteral("Alter von"), edVon);
    layout->addRow(QStringLiteral("bis"), edBis);

    acUebernehmen = new QAction(QStringLiteral("Übernehmen"), this);
    acUebernehmen->setObjectName(QStringLiteral("acUebernehmen"));
    GuardedConnect(acUebernehmen, &QAction::triggered, this, &TfrAuswahlAlterVonBis::acUebernehmenExecute);
    tbDialog = BuildDialogFrame(*this, acUebernehmen, content);
}

void TfrAuswahlAlterVonBis::acUebernehmenExecute()
{
    // Equal ages pass. With von 30 and bis 20 the message shows, and because no modal result is
    // set the dialog stays open for a correction.
    if (edBis->GetNumber() < edVon->GetNumber()) {
        InfoMessage(kBisKleinerVon);
        return;
    }
    setModalResult(mrOk);
}

int SelectAlterVonBis(int &alterVon, int &alterBis)
{
    struct Release {
        // Runs at every exit, also when showModal throws, so the global never keeps a freed
        // dialog.
        ~Release()
        {
            delete frAuswahlAlterVonBis;
            frAuswahlAlterVonBis = nullptr;
        }
    } release;
    alterVon = 0;
    alterBis = 0;
    frAuswahlAlterVonBis = new TfrAuswahlAlterVonBis();
    const int result = frAuswahlAlterVonBis->showModal();
    if (result == TfrBase::mrOk) {
        // Read here, before the Release object's destructor deletes the dialog on return.
        alterVon = frAuswahlAlterVonBis->edVon->GetNumber();
        alterBis = frAuswahlAlterVonBis->edBis->GetNumber();
    }
    return result;
}
