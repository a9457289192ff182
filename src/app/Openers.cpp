/*
 * Gives each main-window action a way to open its window. It is called before the main window
 * exists, so every opener reads frMain1 only when it runs, and the main window can then see which
 * actions have an opener. Most openers show a child or modal form under a required right. Some
 * call a show function of their own. The help editor is reached both from its action and from
 * TfrBase's own hook. The season choice is the one opener that works on the main window itself: it
 * closes the children and then refreshes the season shown.
 */
#include "Openers.h"

#include "Benutzer.h"
#include "Config.h"
#include "Datensicherung.h"
#include "DBaseImportDialog.h"
#include "Disziplinen.h"
#include "DM0.h"
#include "DownloadMeldungen.h"
#include "Drucker.h"
#include "ExportOfflineMelder.h"
#include "ErgebnisMeldung.h"
#include "FRPrint.h"
#include "Gaue.h"
#include "GesperrtePaesse.h"
#include "AuswahlSaison.h"
#include "AuswertungSchuetze.h"
#include "Auswertungen.h"
#include "HilfeEdit.h"
#include "ImportMeldungen.h"
#include "Info.h"
#include "LeereDatenbank.h"
#include "Ligen.h"
#include "Main1.h"
#include "Nachrichten.h"
#include "Paarungsschluessel.h"
#include "Paesse.h"
#include "Paswort.h"
#include "TerminDurchgaenge.h"
#include "VandrelloDatenExport.h"
#include "Wettkampfplan.h"
#include "Saisonen.h"
#include "Vereine.h"
#include "WebseiteExport.h"
#include "Zweitvereine.h"
#include "WindowOpeners.h"

void RegisterWindowOpeners()
{
    InstallPrintReportFormular();
    // The parent for the evaluations' windows is passed as a function rather than a pointer,
    // because frMain1 is still unset at this point; the function reads it each time an evaluation
    // opens.
    RegisterAuswertungen(SetActionOpener, [] { return static_cast<QWidget *>(frMain1); });
    SetActionOpener(QStringLiteral("acProgrammeinstellungen"), [] { ShowChildForm<TfrConfig>(kRechtJeder); });
    // The password dialog gets the backup window as a callback instead of through an action name,
    // so it reaches the backup without depending on the main window's actions.
    TfrPaswort::setBackupOpener([] { ShowModalForm<TfrDatensicherung>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acNachrichten"), [] { ShowModalForm<TfrNachrichten>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acWebseiteExport"), [] { ShowModalForm<TfrWebseiteExport>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acDrucker"), [] { ShowChildForm<TfrDrucker>(kRechtJeder); });
    // The user administration is the only form opened here with kRechtAdmin; every other form uses
    // kRechtJeder.
    SetActionOpener(QStringLiteral("acBenutzer"), [] { ShowChildForm<TfrBenutzer>(kRechtAdmin); });
    SetActionOpener(QStringLiteral("acInfo"), [] { ShowInfo(); });
    SetActionOpener(QStringLiteral("acLeereDBAnlegen"), [] { ShowLeereDatenbank(); });
    SetActionOpener(QStringLiteral("acDBaseImport"), [] { ShowDatenimport(); });
    // CurrentHelpObject is read when the action fires, not at registration, so the editor opens on
    // whatever help object is current at that moment.
    SetActionOpener(QStringLiteral("acHilfeBearbeiten"), [] { ShowHilfeEdit(CurrentHelpObject()); });
    // This is the same opener as "acHilfeBearbeiten", installed on TfrBase so that windows can
    // open the help editor without going through the main window's action.
    TfrBase::setHelpEditorOpener([] { ShowHilfeEdit(CurrentHelpObject()); });
    SetActionOpener(QStringLiteral("acGaue"), [] { ShowChildForm<TfrGaue>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acDisziplinen"), [] { ShowChildForm<TfrDisziplinen>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acVereine"), [] { ShowChildForm<TfrVereine>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acPaesse"), [] { ShowChildForm<TfrPaesse>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acZweitvereine"), [] { ShowChildForm<TfrZweitvereine>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acGesperrtePaesse"), [] { ShowChildForm<TfrGesperrtePaessse>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acSaisonen"), [] { ShowChildForm<TfrSaisonen>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acLigen"), [] { ShowChildForm<TfrLigen>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acPaarungsschluessel"), [] { ShowChildForm<TfrPaarungsschluessel>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acTerminDurchgaenge"), [] { ShowChildForm<TfrTerminDurchgaenge>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acWettkampfPlan"), [] { ShowChildForm<TfrWettkampfplan>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acAuswertungSchuetzen"), [] { ShowAuswertungSchuetzeListe(); });
    SetActionOpener(QStringLiteral("acOfflineMelderExport"), [] { ShowChildForm<TfrExportOfflineMelder>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acOfflineMelderUpdate"), [] { ShowChildForm<TfrVandrelloDatenExport>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acOfflineMeldungenImportieren"), [] { ShowDownloadMeldungen(false); });
    SetActionOpener(QStringLiteral("acImportMLDs"), [] { ShowModalForm<TfrImportMeldungen>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acErgebnisMeldung"), [] { ShowChildForm<TfrErgebnisMeldung>(kRechtJeder); });
    SetActionOpener(QStringLiteral("acSaisonAuswaehlen"), [] {
        // Every child window closes first; one that keeps its edits stops the choice.
        if (frMain1 && !frMain1->CloseAllChildren())
            return;
        // The values shown are refreshed only when the dialog ends with mrOk, so cancelling keeps
        // the season already shown; frMain1 is checked again because this runs after a modal
        // dialog.
        if (SelectAktiveSaison() == TfrBase::mrOk && frMain1)
            frMain1->SetSaisonValues();
    });
}
