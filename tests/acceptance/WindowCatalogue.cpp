#include "WindowCatalogue.h"

#include "AppFixture.h"
#include "AuswahlAlterVonBis.h"
#include "AuswahlMindeststarts.h"
#include "AuswahlSaison.h"
#include "CheckModule.h"
#include "Datumauswahl.h"
#include "Datensicherung.h"
#include "Disziplinen.h"
#include "ErgebnisMeldung.h"
#include "FTPTransfer.h"
#include "Gaue.h"
#include "GeschlechtJahrgang.h"
#include "HilfeEdit.h"
#include "ImportMeldungen.h"
#include "Info.h"
#include "LeagueData.h"
#include "LeereDatenbank.h"
#include "Main1.h"
#include "Nachrichten.h"
#include "Openers.h"
#include "Paesse.h"
#include "Paswort.h"
#include "Query.h"
#include "ReportPreview.h"
#include "SelectImages.h"
#include "SendEmail.h"
#include "Vereine.h"
#include "WebseiteExport.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
using Visit = std::function<void(QWidget *)>;

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A child window opened by the main window's action.
WindowShot Child(const char *action, const char *name)
{
    return {QString::fromLatin1(name), true, [action](TfrMain1 &main, const Visit &visit) {
                main.action(QString::fromLatin1(action))->trigger();
                Settle();
                QMdiSubWindow *sub = main.mdiArea->activeSubWindow();
                if (!sub)
                    return;
                visit(sub);
                sub->close();
                Settle();
            }};
}

// A dialog shown on its own (not modally, so that it can be looked at and closed).
template <typename Dialog>
WindowShot Alone(const char *name, std::function<void(Dialog &)> prepare = {})
{
    return {QString::fromLatin1(name), false, [prepare](TfrMain1 &, const Visit &visit) {
                Dialog dialog;
                if (prepare)
                    prepare(dialog);
                dialog.show();
                Settle();
                visit(&dialog);
                dialog.hide();
            }};
}

// A list window in the selection form of its picker.
template <typename Window>
WindowShot Picker(const char *name)
{
    return Alone<Window>(name, [](Window &w) { w.prepareSelection(); });
}

// The pool with both clubs' reports of the first pairing, differing in one home shooter's rings.
WindowShot Pool()
{
    return {QStringLiteral("ImportMeldungen"), false, [](TfrMain1 &, const Visit &visit) {
                LeagueData data(dmH->coTNLX);
                const QList<QVariantMap> first = data.rows(QStringLiteral(
                    "SELECT FIRST 1 W.WETTKAMPF_ID, VH.VEREINSNR AS HEIM, VG.VEREINSNR AS GAST, PH.PASSNR AS HPASS, "
                    "PG.PASSNR AS GPASS FROM WETTKAMPF W "
                    "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                    "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
                    "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
                    "JOIN PASS PH ON (PH.VEREIN_ID = VH.VEREIN_ID) JOIN PASS PG ON (PG.VEREIN_ID = VG.VEREIN_ID) "
                    "JOIN EINSTELLUNGEN E ON (E.ACTIVESAISON_ID = W.SAISON_ID) ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID"));
                if (first.isEmpty())
                    return;
                const QVariantMap &p = first.first();
                const double heimRinge[] = {381.0, 380.0};
                for (int sender = 0; sender < 2; ++sender) {
                    const int id = data.value(QStringLiteral("SELECT GEN_ID(GEN_IMPORTMLDHEADER_ID, 1) FROM RDB$DATABASE")).toInt();
                    data.exec(QStringLiteral("INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID, WETTKAMPF_ID, VEREINNR, ERGEBNISTYP, "
                                             "UNTERSCHRIFT, DURCHGANG, WETTKAMPFTAG, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, "
                                             "SENDE_ID, BEMERKUNG, DATENVERSION, PRGVERSION) VALUES (:P1, :P2, :P3, :P4, :P5, 1, "
                                             "'2025-10-04 19:30:00', 'N', 'N', 1, :P6, '2025.1', '3.2.1')"),
                              {id, p.value(QStringLiteral("WETTKAMPF_ID")),
                               p.value(sender == 0 ? QStringLiteral("HEIM") : QStringLiteral("GAST")),
                               sender == 0 ? QStringLiteral("H") : QStringLiteral("G"),
                               sender == 0 ? QStringLiteral("Eva Heim") : QStringLiteral("Eva Gast"),
                               sender == 0 ? QString() : QStringLiteral("Scheibe 3 nachgezählt")});
                    data.exec(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP) "
                                             "VALUES (:P1, :P2, :P3, 'N', 'J', 'J', 'N', 'H')"),
                              {id, p.value(QStringLiteral("HPASS")), heimRinge[sender]});
                    data.exec(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP) "
                                             "VALUES (:P1, :P2, 377, 'N', 'J', 'J', 'N', 'G')"),
                              {id, p.value(QStringLiteral("GPASS"))});
                }
                {
                    TfrImportMeldungen pool;
                    pool.show();
                    Settle();
                    visit(&pool);
                    pool.hide();
                }
                data.exec(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
            }};
}

// The check-result list as a check run opens it over the result entry, which the official keeps
// maximised.
WindowShot CheckResult()
{
    return {QStringLiteral("Pruefungsergebnis"), true, [](TfrMain1 &main, const Visit &visit) {
                const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);
                main.action(QStringLiteral("acErgebnisMeldung"))->trigger();
                Settle();
                QMdiSubWindow *entryFrame = main.mdiArea->activeSubWindow();
                auto *entry = entryFrame ? qobject_cast<TfrErgebnisMeldung *>(entryFrame->widget()) : nullptr;
                if (!entry)
                    return;
                entryFrame->showMaximized();
                Settle();
                entry->acPruefung->trigger();
                Settle();
                QMdiSubWindow *list = main.mdiArea->activeSubWindow();
                if (list && list != entryFrame) {
                    visit(list);
                    list->close();
                    delete list;
                }
                entryFrame->close();
                delete entryFrame;
                Settle();
            }};
}

// The report preview, opened as the user does: "Vorschau" of the district list.
WindowShot Preview()
{
    return {QStringLiteral("ReportPreview"), false, [](TfrMain1 &main, const Visit &visit) {
                main.action(QStringLiteral("acGaue"))->trigger();
                Settle();
                QMdiSubWindow *sub = main.mdiArea->activeSubWindow();
                auto *list = sub ? qobject_cast<TfrListBase *>(sub->widget()) : nullptr;
                if (!list)
                    return;
                AppFixture::whenModal<ReportPreview>([visit](ReportPreview *d) {
                    Settle();
                    visit(d);
                    d->reject();
                });
                list->acVorschau->trigger();
                sub->close();
                Settle();
            }};
}
} // namespace

const std::vector<WindowShot> &WindowCatalogue()
{
    static const std::vector<WindowShot> shots = {
        {QStringLiteral("Main1"), false, [](TfrMain1 &main, const Visit &visit) { visit(&main); }},
        Child("acGaue", "Gaue"),
        Child("acDisziplinen", "Disziplinen"),
        Child("acVereine", "Vereine"),
        Child("acPaesse", "Paesse"),
        Child("acZweitvereine", "Zweitvereine"),
        Child("acGesperrtePaesse", "GesperrtePaesse"),
        Child("acSaisonen", "Saisonen"),
        Child("acLigen", "Ligen"),
        Child("acPaarungsschluessel", "Paarungsschluessel"),
        Child("acTerminDurchgaenge", "TerminDurchgaenge"),
        Child("acWettkampfPlan", "Wettkampfplan"),
        Child("acAuswertungSchuetzen", "AuswertungSchuetze"),
        Child("acOfflineMelderExport", "ExportOfflineMelder"),
        Child("acOfflineMelderUpdate", "VandrelloDatenExport"),
        Child("acOfflineMeldungenImportieren", "DownloadMeldungen"),
        Child("acErgebnisMeldung", "ErgebnisMeldung"),
        Child("acDrucker", "Drucker"),
        Child("acProgrammeinstellungen", "Config"),
        Child("acBenutzer", "Benutzer"),
        {QStringLiteral("FTPTransfer"), true, [](TfrMain1 &main, const Visit &visit) {
             auto *w = new TfrFTPTransfer;
             AddMdiChild(w, QStringLiteral("frFTPTransfer"));
             Settle();
             if (QMdiSubWindow *sub = main.mdiArea->activeSubWindow()) {
                 visit(sub);
                 sub->close();
             }
             Settle();
         }},
        Alone<TfrPaswort>("Paswort"),
        Alone<TfrAuswahlSaison>("AuswahlSaison"),
        Alone<TfrLeereDatenbank>("LeereDatenbank"),
        Alone<TfrDatensicherung>("Datensicherung"),
        Alone<TfrInfo>("Info"),
        Alone<TfrHilfeEdit>("HilfeEdit"),
        Alone<TfrNachrichten>("Nachrichten"),
        Alone<TfrWebseiteExport>("WebseiteExport"),
        Pool(),
        CheckResult(),
        Alone<TfrDatumauswahl>("Datumauswahl"),
        Alone<TfrICSSendEmail>("SendEmail"),
        Alone<TfrImageViewer>("ImageViewer"),
        Alone<TfrAuswahlAlterVonBis>("AuswahlAlterVonBis"),
        Alone<TfrAuswahlMindeststarts>("AuswahlMindeststarts"),
        Alone<TfrGeschlechtJahrgang>("GeschlechtJahrgang"),
        Picker<TfrGaue>("SelectGau"),
        Picker<TfrDisziplinen>("SelectDisziplin"),
        Picker<TfrVereine>("SelectVerein"),
        Picker<TfrPaesse>("SelectPass"),
        Preview(),
    };
    return shots;
}

void SeedSmallSeason(LeagueData &data)
{
    const int saison = data.saison(QStringLiteral("Rundenwettkampf"), 2025);
    // The season's district, so that the club list and the pickers list the clubs.
    const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    const int disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 4, WOCHENTAG = 7 WHERE LIGAGRUPPE_ID = :P1"), {gruppe});
    QList<int> teams;
    const char *names[] = {"Adler", "Biber", "Dachs", "Falke"};
    for (int i = 0; i < 4; ++i) {
        const int verein = data.verein(1201 + i, QString::fromLatin1(names[i]));
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau > 0 ? QVariant(gau) : QVariant(), verein});
        data.pass(12001 + i, verein, QStringLiteral("Schütze %1").arg(i + 1), QStringLiteral("Eva"));
        teams << data.mannschaft(gruppe, verein, 1, i + 1);
    }
    const int size = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
    data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, 4)"), {size, disziplin});
    const int keys[][4] = {{1, 1, 1, 4}, {1, 2, 2, 3}, {2, 1, 4, 3}, {2, 2, 1, 2}, {3, 1, 2, 4}, {3, 2, 3, 1}};
    for (const auto &k : keys) {
        data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"), {size, k[0], k[1], k[2], k[3]});
        const QDate day = QDate(2025, 10, 4).addDays(7 * (k[0] - 1));
        data.wettkampf(gruppe, k[0], day, teams[k[2] - 1], teams[k[3] - 1]);
        data.wettkampf(gruppe, k[0] + 3, day.addDays(21), teams[k[3] - 1], teams[k[2] - 1]);
    }
    for (int round = 1; round <= 6; ++round)
        data.exec(QStringLiteral("INSERT INTO TERMINDURCHGANG (GRUPPEN_ID, DURCHGANG, KW, JAHR, WOCHENTAG, VONWOCHENTAG, "
                                 "NACHWOCHENTAG) VALUES (:P1, :P2, :P3, 2025, 0, 0, 0)"), {size, round, 39 + round});
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
}

std::unique_ptr<TfrMain1> StartWithSmallSeason(AppFixture &app)
{
    CopyReportTemplates(app.home.file(QStringLiteral("FRReports")));
    app.connect();
    {
        LeagueData data(dmH->coTNLX);
        SeedSmallSeason(data);
    }
    dmH->Disconnect();
    RegisterWindowOpeners();
    // The main window enables the actions of the openers registered before it.
    auto main = std::make_unique<TfrMain1>();
    if (!StartMainWindow(*main))
        return nullptr;
    return main;
}

bool StartMainWindow(TfrMain1 &main)
{
    AnswerLogin(QStringLiteral("zuna"));
    if (!main.Startup())
        return false;
    main.resize(kScreenWidth, kScreenHeight);
    main.show();
    Settle();
    return true;
}
