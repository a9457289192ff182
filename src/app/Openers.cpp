#include "Openers.h"

#include "Benutzer.h"
#include "Config.h"
#include "Datensicherung.h"
#include "Disziplinen.h"
#include "Drucker.h"
#include "FRPrint.h"
#include "Gaue.h"
#include "GesperrtePaesse.h"
#include "AuswahlSaison.h"
#include "Auswertungen.h"
#include "HilfeEdit.h"
#include "Info.h"
#include "LeereDatenbank.h"
#include "Ligen.h"
#include "Main1.h"
#include "Paarungsschluessel.h"
#include "Paesse.h"
#include "Paswort.h"
#include "TerminDurchgaenge.h"
#include "Wettkampfplan.h"
#include "Saisonen.h"
#include "Vereine.h"
#include "Zweitvereine.h"
#include "WindowOpeners.h"

void RegisterWindowOpeners()
{
    InstallPrintReportFormular();
    RegisterAuswertungen(SetActionOpener, [] { return static_cast<QWidget *>(frMain1); });
    SetActionOpener(QStringLiteral("acProgrammeinstellungen"), [] { ShowChildForm<TfrConfig>(10); });
    TfrPaswort::setBackupOpener([] { ShowModalForm<TfrDatensicherung>(10); });
    SetActionOpener(QStringLiteral("acDrucker"), [] { ShowChildForm<TfrDrucker>(10); });
    SetActionOpener(QStringLiteral("acBenutzer"), [] { ShowChildForm<TfrBenutzer>(0); });
    SetActionOpener(QStringLiteral("acInfo"), [] { ShowInfo(); });
    SetActionOpener(QStringLiteral("acLeereDBAnlegen"), [] { ShowLeereDatenbank(); });
    SetActionOpener(QStringLiteral("acHilfeBearbeiten"), [] { ShowHilfeEdit(CurrentHelpObject()); });
    TfrBase::setHelpEditorOpener([] { ShowHilfeEdit(CurrentHelpObject()); });
    SetActionOpener(QStringLiteral("acGaue"), [] { ShowChildForm<TfrGaue>(10); });
    SetActionOpener(QStringLiteral("acDisziplinen"), [] { ShowChildForm<TfrDisziplinen>(10); });
    SetActionOpener(QStringLiteral("acVereine"), [] { ShowChildForm<TfrVereine>(10); });
    SetActionOpener(QStringLiteral("acPaesse"), [] { ShowChildForm<TfrPaesse>(10); });
    SetActionOpener(QStringLiteral("acZweitvereine"), [] { ShowChildForm<TfrZweitvereine>(10); });
    SetActionOpener(QStringLiteral("acGesperrtePaesse"), [] { ShowChildForm<TfrGesperrtePaessse>(10); });
    SetActionOpener(QStringLiteral("acSaisonen"), [] { ShowChildForm<TfrSaisonen>(10); });
    SetActionOpener(QStringLiteral("acLigen"), [] { ShowChildForm<TfrLigen>(10); });
    SetActionOpener(QStringLiteral("acPaarungsschluessel"), [] { ShowChildForm<TfrPaarungsschluessel>(10); });
    SetActionOpener(QStringLiteral("acTerminDurchgaenge"), [] { ShowChildForm<TfrTerminDurchgaenge>(10); });
    SetActionOpener(QStringLiteral("acWettkampfPlan"), [] { ShowChildForm<TfrWettkampfplan>(10); });
    SetActionOpener(QStringLiteral("acSaisonAuswaehlen"), [] {
        // Every child window closes first; one that keeps its edits stops the choice.
        if (frMain1 && !frMain1->CloseAllChildren())
            return;
        if (SelectAktiveSaison() == TfrBase::mrOk && frMain1)
            frMain1->SetSaisonValues();
    });
}
