/*
 * Lists every window the screenshot run pictures, and seeds and starts the program for that run.
 * Each WindowShot holds a name, a flag marking a child of the main window's MDI area, and a
 * routine. The routine opens its window, passes it to the visit callback, then closes or destroys
 * it, so the shots run one after another against one main window. Helpers build shots by how a
 * window opens: by a main window action, on its own, or modally through AppFixture::whenModal,
 * whose handler must be registered before the opener blocks. StartWithSmallSeason must run first,
 * since it seeds the data the shots read and starts the main window.
 */
#include "WindowCatalogue.h"

#include "AppFixture.h"
#include "AuswahlAlterVonBis.h"
#include "AuswahlMindeststarts.h"
#include "AuswahlSaison.h"
#include "CheckDialogs.h"
#include "CheckModule.h"
#include "CompanionExport.h"
#include "DBaseImportDialog.h"
#include "Datumauswahl.h"
#include "DialogUserInteraction.h"
#include "DownloadMeldungen.h"
#include "EditableQuery.h"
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
#include "MessageBoard.h"
#include "Nachrichten.h"
#include "Openers.h"
#include "Paesse.h"
#include "Paswort.h"
#include "Query.h"
#include "ReportPreview.h"
#include "Saisonen.h"
#include "SelectImages.h"
#include "SendEmail.h"
#include "VandrelloDatenExport.h"
#include "Vereine.h"
#include "WebseiteExport.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace {
using Visit = std::function<void(QWidget *)>;

void Settle()
{
    // Three passes, so that events posted while earlier ones are handled also run before the
    // picture is taken.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A child window opened by the main window's action.
WindowShot Child(const char *action, const char *name, std::function<void(QWidget *)> prepare = {})
{
    return {QString::fromLatin1(name), true, [action, prepare](TfrMain1 &main, const Visit &visit) {
                main.action(QString::fromLatin1(action))->trigger();
                Settle();
                QMdiSubWindow *sub = main.mdiArea->activeSubWindow();
                // If the action opened no sub-window, the routine returns without a visit. No
                // picture is then written, and the screenshot run ends with a failing status.
                if (!sub)
                    return;
                if (prepare) {
                    // prepare receives the sub-window's content widget, not its frame. The extra
                    // Settle lets its changes repaint before the picture.
                    prepare(sub->widget());
                    Settle();
                }
                const QPointer<QMdiSubWindow> open(sub);
                visit(sub);
                // The visit may have closed it (with its close key).
                if (open)
                    open->close();
                Settle();
            }};
}

// A dialog shown on its own (not modally, so that it can be looked at and closed).
template <typename Dialog>
WindowShot Alone(const char *name, std::function<void(Dialog &)> prepare = {})
{
    return {QString::fromLatin1(name), false, [prepare](TfrMain1 &, const Visit &visit) {
                // The dialog lives on this routine's stack and is hidden, then destroyed, once the
                // visit returns.
                Dialog dialog;
                if (prepare)
                    prepare(dialog);
                dialog.show();
                Settle();
                visit(&dialog);
                dialog.hide();
            }};
}

// A choice dialog of the evaluations, placed on the screen by the program.
template <typename Dialog>
WindowShot ChoiceDialog(const char *name)
{
    WindowShot shot = Alone<Dialog>(name);
    // onScreen makes the run draw the dialog with a title bar over the main window, instead of
    // grabbing it alone.
    shot.onScreen = true;
    return shot;
}

// A window its opener shows modally, pictured on the screen while it waits for the user.
template <typename Window>
WindowShot Modal(const char *name, std::function<void()> open, std::function<void(Window &)> prepare = {})
{
    WindowShot shot{QString::fromLatin1(name), false, [open, prepare](TfrMain1 &, const Visit &visit) {
                        // The handler is registered before open() runs, because open() shows the
                        // window modally. open() returns only after the handler's close ends that
                        // modal loop.
                        AppFixture::whenModal<Window>([prepare, visit](Window *window) {
                            if (prepare)
                                prepare(*window);
                            Settle();
                            visit(window);
                            window->close();
                        });
                        open();
                        Settle();
                    }};
    shot.onScreen = true;
    return shot;
}

// A list window in the selection form of its picker, opened by its selection routine.
template <typename Window>
WindowShot Picker(const char *name, std::function<void()> select)
{
    WindowShot shot = Modal<Window>(name, std::move(select));
    // Only marks the shot. The window still opens like any modal one, through the selection
    // routine.
    shot.picker = true;
    return shot;
}

// The club picker as the message board's "Verein" opens it, over the board.
WindowShot ClubPickerOfTheMessageBoard()
{
    return Picker<TfrVereine>("SelectVerein_Nachrichten", [] {
        // The club picker's handler was registered by Modal before this routine ran, so triggering
        // the search pictures and closes the picker. The board is then closed, so that
        // ShowModalForm below returns.
        AppFixture::whenModal<TfrNachrichten>([](TfrNachrichten *board) {
            Settle();
            board->acVereinSuchen->trigger();
            board->close();
        });
        ShowModalForm<TfrNachrichten>(kRechtJeder);
    });
}

// The discipline picker as the seasons window opens it for the season being edited.
WindowShot DisciplinePickerOfTheSeasons()
{
    return Picker<TfrDisziplinen>("SelectDisziplin_Saisonen", [] {
        auto *seasons = ShowChildForm<TfrSaisonen>(kRechtJeder);
        // A null result means the seasons window did not open, and the shot gets no visit.
        if (!seasons)
            return;
        Settle();
        // Editing is started so the discipline choice is offered. The edit is then discarded, so
        // the seeded season stays as it was.
        seasons->acBearbeiten->trigger();
        seasons->acDisziplinAuswaehlen->trigger();
        seasons->acVerwerfen->trigger();
        seasons->close();
        Settle();
    });
}

// The season choice, as the main window opens it.
WindowShot SeasonChoice()
{
    WindowShot shot = Alone<TfrAuswahlSaison>("AuswahlSaison");
    shot.picker = true;
    return shot;
}

// The first pairing of the active season with its clubs, for the pool's reports.
QVariantMap FirstPairing(LeagueData &data)
{
    // The join on EINSTELLUNGEN keeps only the active season, and the ordering takes the earliest
    // round's lowest match id. FillPool treats an empty map as no pairing.
    return data
        .rows(QStringLiteral("SELECT FIRST 1 W.WETTKAMPF_ID, VH.VEREIN_ID AS HEIMID, VG.VEREIN_ID AS GASTID, "
                             "VH.VEREINSNR AS HEIM, VG.VEREINSNR AS GAST, VH.KURZNAME AS HEIMNAME, VG.KURZNAME AS GASTNAME "
                             "FROM WETTKAMPF W "
                             "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                             "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
                             "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
                             "JOIN EINSTELLUNGEN E ON (E.ACTIVESAISON_ID = W.SAISON_ID) ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID"))
        .value(0);
}

// Both clubs' reports of the first pairing as a district's pool holds them: clubs with long
// names, eight-digit pass numbers, four shooters a side and four-digit totals; the two reports
// differ in one home shooter's rings. Undone by the returned routine.
std::function<void()> FillPool(LeagueData &data)
{
    const QVariantMap p = FirstPairing(data);
    // Without a pairing, nothing is written and the returned undo routine does nothing.
    if (p.isEmpty())
        return [] {};
    const QString heimName = QStringLiteral("Schützengesellschaft Oberweiler-Steinbach");
    const QString gastName = QStringLiteral("Königlich priv. Feuerschützen Hubertus");
    data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = :P1 WHERE VEREIN_ID = :P2"), {heimName, p.value(QStringLiteral("HEIMID"))});
    data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = :P1 WHERE VEREIN_ID = :P2"), {gastName, p.value(QStringLiteral("GASTID"))});
    const char *vornamen[] = {"Anna-Lena", "Maximilian", "Eva", "Jörg"};
    QList<int> passes;
    // Home passes run from 12004711 to 12004714 and guest passes from 12005811 to 12005814. Guest
    // first names are taken in reverse order.
    for (int i = 0; i < 4; ++i) {
        data.pass(12004711 + i, p.value(QStringLiteral("HEIMID")).toInt(), QStringLiteral("Oberhausener-Schmidt"), QString::fromUtf8(vornamen[i]));
        data.pass(12005811 + i, p.value(QStringLiteral("GASTID")).toInt(), QStringLiteral("Müller-Lüdenscheidt"), QString::fromUtf8(vornamen[3 - i]));
    }
    // Home totals are 389+378+392+381=1540 in the home report and 1539 in the guest report, which
    // differ only in the fourth shooter. The guest side totals 366+371+358+362=1457 in both.
    const double heimRinge[2][4] = {{389.0, 378.0, 392.0, 381.0}, {389.0, 378.0, 392.0, 380.0}};
    const double gastRinge[4] = {366.0, 371.0, 358.0, 362.0};
    for (int sender = 0; sender < 2; ++sender) {
        // GEN_ID with increment 1, read from RDB$DATABASE, advances the Firebird generator and
        // returns the new value. This gives each header its id before its result rows reference
        // it.
        const int id = data.value(QStringLiteral("SELECT GEN_ID(GEN_IMPORTMLDHEADER_ID, 1) FROM RDB$DATABASE")).toInt();
        // Sender 0 is the home club's report (type H); sender 1 is the guest's (type G) and
        // carries a remark. Each report holds all eight results of the pairing.
        data.exec(QStringLiteral("INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID, WETTKAMPF_ID, VEREINNR, ERGEBNISTYP, "
                                 "UNTERSCHRIFT, DURCHGANG, WETTKAMPFTAG, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, "
                                 "SENDE_ID, BEMERKUNG, DATENVERSION, PRGVERSION) VALUES (:P1, :P2, :P3, :P4, :P5, 1, "
                                 "'2025-10-04 19:30:00', 'N', 'N', 1, :P6, '2025.1', '3.2.1')"),
                  {id, p.value(QStringLiteral("WETTKAMPF_ID")),
                   p.value(sender == 0 ? QStringLiteral("HEIM") : QStringLiteral("GAST")),
                   sender == 0 ? QStringLiteral("H") : QStringLiteral("G"),
                   sender == 0 ? QStringLiteral("Anna-Lena Oberhausener-Schmidt") : QStringLiteral("Jörg Müller-Lüdenscheidt"),
                   sender == 0 ? QString() : QStringLiteral("Scheibe 3 nachgezählt")});
        for (int i = 0; i < 4; ++i) {
            data.exec(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP) "
                                     "VALUES (:P1, :P2, :P3, 'N', 'J', 'J', 'N', 'H')"),
                      {id, 12004711 + i, heimRinge[sender][i]});
            data.exec(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, ERGEBNISTYP) "
                                     "VALUES (:P1, :P2, :P3, 'N', 'J', 'J', 'N', 'G')"),
                      {id, 12005811 + i, gastRinge[i]});
        }
    }
    // data is captured by reference, so this routine must run while that LeagueData is alive, as
    // both callers ensure.
    return [&data, p] {
        // This clears every import header, not only the two written above. The pass range covers
        // both blocks of numbers, and the club names return to the short names FirstPairing read.
        data.exec(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
        data.exec(QStringLiteral("DELETE FROM PASS WHERE PASSNR BETWEEN 12004711 AND 12005814"));
        data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = :P1 WHERE VEREIN_ID = :P2"),
                  {p.value(QStringLiteral("HEIMNAME")), p.value(QStringLiteral("HEIMID"))});
        data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = :P1 WHERE VEREIN_ID = :P2"),
                  {p.value(QStringLiteral("GASTNAME")), p.value(QStringLiteral("GASTID"))});
    };
}

WindowShot Pool()
{
    return {QStringLiteral("ImportMeldungen"), false, [](TfrMain1 &, const Visit &visit) {
                LeagueData data(dmH->coTNLX);
                const auto undo = FillPool(data);
                // On the heap: closed by its key, the window frees itself.
                const QPointer<TfrImportMeldungen> pool = new TfrImportMeldungen;
                pool->show();
                Settle();
                visit(pool);
                // If the window already freed itself, the pointer is null and the delete does
                // nothing. The window is gone before undo removes the rows it listed.
                delete pool.data();
                undo();
            }};
}

// The check-result list as a check run opens it over the result entry, which the official keeps
// maximised.
WindowShot CheckResult()
{
    return {QStringLiteral("Pruefungsergebnis"), true, [](TfrMain1 &main, const Visit &visit) {
                // A check module is created only when none exists, and it is held until the
                // routine returns.
                const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);
                main.action(QStringLiteral("acErgebnisMeldung"))->trigger();
                Settle();
                QMdiSubWindow *entryFrame = main.mdiArea->activeSubWindow();
                auto *entry = entryFrame ? qobject_cast<TfrErgebnisMeldung *>(entryFrame->widget()) : nullptr;
                if (!entry)
                    return;
                // The entry is maximised first, so the check opens its result list over a
                // maximised window.
                entryFrame->showMaximized();
                Settle();
                entry->acPruefung->trigger();
                Settle();
                const QPointer<QMdiSubWindow> list = main.mdiArea->activeSubWindow();
                // The check opens its list as the new active sub-window. If the entry is still
                // active, no list appeared and nothing is pictured.
                if (list && list != entryFrame) {
                    visit(list);
                    if (list)
                        list->close();
                    // If close already freed the list, the guarded pointer turns this into a
                    // delete of null.
                    delete list.data();
                }
                entryFrame->close();
                delete entryFrame;
                Settle();
            }};
}

// The mailbox download as the pool opens it: modal, over the pool window.
WindowShot DownloadFromPool()
{
    WindowShot shot{QStringLiteral("DownloadMeldungen_Pool"), false, [](TfrMain1 &, const Visit &visit) {
                        LeagueData data(dmH->coTNLX);
                        const auto undo = FillPool(data);
                        {
                            // The inner scope destroys the pool window before undo removes the
                            // reports it lists.
                            TfrImportMeldungen pool;
                            pool.show();
                            Settle();
                            // Registered before the import action runs, because that action shows
                            // the download modally over the pool.
                            AppFixture::whenModal<TfrDownloadMeldungen>([visit](TfrDownloadMeldungen *download) {
                                Settle();
                                visit(download);
                                download->close();
                            });
                            pool.acOfflineMeldungenImportieren->trigger();
                            Settle();
                            pool.hide();
                        }
                        undo();
                    }};
    shot.onScreen = true;
    return shot;
}

// The name dialog of the season export with the name it proposes for the active season.
WindowShot CompanionNameDialog()
{
    WindowShot shot{QStringLiteral("ExportOfflineMelder_Name"), false, [](TfrMain1 &main, const Visit &visit) {
                        // The proposed name is derived from the active season's BEZEICHNUNG and
                        // its sports year.
                        const QString name = ProposeCompanionDbName(
                            dmH->qrAktiveSaison->value(QStringLiteral("BEZEICHNUNG")).toString(), dmH->GetSportjahr());
                        const auto dialog = MakeTextDialog(&main, QStringLiteral("Datenbankname setzen"),
                                                           QStringLiteral("Datenbankname bearbeiten"), name);
                        dialog->show();
                        Settle();
                        visit(dialog.get());
                        dialog->hide();
                    }};
    shot.onScreen = true;
    return shot;
}

// Messages kept in the program folder, as the board lists them.
void WriteLocalMessages()
{
    // Existing message files are overwritten, and a file that cannot be opened is skipped
    // silently. The picture shares the base name of the first message.
    const QString folder = LocalMessageFolder();
    for (const char *name : {"0012_1201.rtf", "0013_1203.rtf", "0014_1202.rtf"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("{\\rtf1\\ansi Training am Samstag f\\'e4llt aus.\\par}");
    }
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(0x66, 0x99, 0xcc));
    picture.save(folder + QStringLiteral("/0012_1201.png"));
}

// The dBase import after a district's run: every table's counts, the deletions, the protocol.
void ShowFinishedImport(TfrDatenimport &d)
{
    const QStringList captions = {
        QStringLiteral("Start"),
        QStringLiteral("DBase-Datenbank öffnen"),
        QStringLiteral("Disziplinen Neu: 0 Aktualisiert: 2 Unverändert: 41"),
        QStringLiteral("Gaue Neu: 0 Aktualisiert: 1 Unverändert: 86"),
        QStringLiteral("Vereine Neu: 3 Aktualisiert: 27 Unverändert: 1412"),
        QStringLiteral("Pässe Neu: 412 Aktualisiert: 1804 Unverändert: 28377"),
        QStringLiteral("Zweitvereine Neu: 12 Aktualisiert: 3 Unverändert: 2960"),
        QStringLiteral("Lösche alle Datensätze die in DBase nicht enthalten sind"),
        QStringLiteral("Ende"),
    };
    // Captions are set only for steps the dialog already lists. The last caption is bold and
    // highlighted as the finished step.
    for (int i = 0; i < captions.size() && i < d.lbSchritte->count(); ++i) {
        QListWidgetItem *item = d.lbSchritte->item(i);
        item->setText(captions[i]);
        QFont font = item->font();
        font.setBold(i == captions.size() - 1);
        item->setFont(font);
        item->setBackground(i == captions.size() - 1 ? QColor(0xAA, 0xCC, 0xFF) : QColor(Qt::transparent));
    }
    // The counters repeat the figures of the Zweitvereine line: 12 new, 3 updated, 2960 unchanged.
    d.lbNeu->setText(QStringLiteral("12"));
    d.lbAktualisiert->setText(QStringLiteral("3"));
    d.lbUnveraendert->setText(QStringLiteral("2960"));
    d.pbFortschritt->setValue(100);
    for (const QString &line : {QStringLiteral("Import gestartet am: 04.10.2025 19:30:00"), QStringLiteral("beim öffnen der DBase Datenbank"),
                                QStringLiteral("DBase Datenbank geöffnet"), QStringLiteral("Pässe Neu: 412 Aktualisiert: 1804 Unverändert: 28377"),
                                QStringLiteral("VereinNr 1299 ist nicht angelegt! Der Pass 12004799 kann nicht angelegt-/aktualisiert werden"),
                                QStringLiteral("Die PassNr 12003307 wurde gelöst, denn sie war nicht in der DBase-Datei enthalten"),
                                QStringLiteral("Import beendet am: 04.10.2025 19:34:12"), QStringLiteral("Dauer: 00:04:12")})
        d.reProtokoll->append(line);
}

// A rule violation as the checks show it over the result entry, listing shooters of the
// district (the longest pass numbers first).
template <typename Dialog>
WindowShot Violation(const char *name)
{
    WindowShot shot{QString::fromLatin1(name), false, [](TfrMain1 &, const Visit &visit) {
                        EditableQuery rows(dmH->coTNLX);
                        // CAST gives the constant columns fixed types and widths in the result
                        // set.
                        rows.setSql(QStringLiteral(
                            "SELECT FIRST 3 P.PASSNR, P.NAMEN||', '||P.VORNAME AS SCHUETZE, V.VEREINSNR, "
                            "CAST('Kreisliga' AS VARCHAR(40)) AS LIGA, CAST('Bezirksliga' AS VARCHAR(40)) AS FEHLER, "
                            "CAST(371 AS DOUBLE PRECISION) AS RINGE FROM PASS P JOIN VEREINE V ON (V.VEREIN_ID = P.VEREIN_ID) "
                            "ORDER BY P.PASSNR DESC"));
                        rows.open();
                        std::unique_ptr<Dialog> dialog;
                        // Only TfrStartUnterhalb takes a text besides the rows. if constexpr picks
                        // the constructor at compile time, so the other dialog types never need
                        // that one.
                        if constexpr (std::is_same_v<Dialog, TfrStartUnterhalb>)
                            dialog = std::make_unique<Dialog>(rows, TfrStartUnterhalb::kDefaultText);
                        else
                            dialog = std::make_unique<Dialog>(rows);
                        dialog->show();
                        Settle();
                        visit(dialog.get());
                        dialog->hide();
                    }};
    shot.onScreen = true;
    return shot;
}

// The report preview, opened as the user does: "Vorschau" of the district list.
WindowShot Preview()
{
    WindowShot shot{QStringLiteral("ReportPreview"), false, [](TfrMain1 &main, const Visit &visit) {
                main.action(QStringLiteral("acGaue"))->trigger();
                Settle();
                QMdiSubWindow *sub = main.mdiArea->activeSubWindow();
                auto *list = sub ? qobject_cast<TfrListBase *>(sub->widget()) : nullptr;
                if (!list)
                    return;
                // Vorschau shows the preview modally, so its handler is registered first. The
                // handler rejects the preview to give control back.
                AppFixture::whenModal<ReportPreview>([visit](ReportPreview *d) {
                    Settle();
                    visit(d);
                    d->reject();
                });
                list->acVorschau->trigger();
                sub->close();
                Settle();
            }};
    shot.onScreen = true;
    return shot;
}
} // namespace

const std::vector<WindowShot> &WindowCatalogue()
{
    // Built once, on the first call. The screenshot run compares its picture count with the size
    // of this same vector, and the routines run in list order against one main window.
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
        Child("acOfflineMelderUpdate", "VandrelloDatenExport_Fehler",
              [](QWidget *w) {
                  // A run whose upload the server refused, with the client's whole reason.
                  if (auto *update = qobject_cast<TfrVandrelloDatenExport *>(w)) {
                      // The last step is selected, so the message reads as the outcome of the
                      // finished run.
                      update->lbSteps->setCurrentRow(update->lbSteps->count() - 1);
                      update->Display(QStringLiteral("Übertragung fehlgeschlagen: Die Verbindung zum FTP-Server kam nicht zustande. "
                                                     "Failed to connect to ftp.schuetzengau-oberschwaben.de port 21 after 21034 ms: "
                                                     "Couldn't connect to server"));
                  }
              }),
        Child("acOfflineMeldungenImportieren", "DownloadMeldungen"),
        Child("acErgebnisMeldung", "ErgebnisMeldung"),
        Child("acDrucker", "Drucker"),
        Child("acProgrammeinstellungen", "Config"),
        Child("acBenutzer", "Benutzer"),
        {QStringLiteral("FTPTransfer"), true, [](TfrMain1 &main, const Visit &visit) {
             // The window is added to the MDI area in code, not by an action. The active
             // sub-window is then visited and closed.
             auto *w = new TfrFTPTransfer;
             AddMdiChild(w, QStringLiteral("frFTPTransfer"));
             Settle();
             if (const QPointer<QMdiSubWindow> sub = main.mdiArea->activeSubWindow()) {
                 visit(sub);
                 if (sub)
                     sub->close();
             }
             Settle();
         }},
        Alone<TfrPaswort>("Paswort"),
        SeasonChoice(),
        Alone<TfrLeereDatenbank>("LeereDatenbank"),
        Alone<TfrDatensicherung>("Datensicherung"),
        Alone<TfrInfo>("Info"),
        Alone<TfrHilfeEdit>("HilfeEdit"),
        Modal<TfrNachrichten>(
            "Nachrichten", [] {
                // The messages are written before the board opens, so its local list has entries.
                WriteLocalMessages();
                ShowModalForm<TfrNachrichten>(kRechtJeder);
            }),
        Modal<TfrNachrichten>(
            "Nachrichten_Server", [] { ShowModalForm<TfrNachrichten>(kRechtJeder); },
            [](TfrNachrichten &w) {
                // Switching to the server page brings up the status line that carries the refusal.
                w.pcMessages->setCurrentWidget(w.tsServer);
                // A refused folder, with the server's whole reply.
                w.sbStatus->setText(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat den Ordner "
                                                   "\"/www/schuetzengau-oberschwaben/RWK/download/Nachrichten\" abgelehnt. "
                                                   "550 No such file or directory."));
            }),
        Modal<TfrWebseiteExport>(
            "WebseiteExport", [] { ShowModalForm<TfrWebseiteExport>(kRechtJeder); },
            [](TfrWebseiteExport &w) {
                w.lbSteps->setCurrentRow(10);
                w.Display(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. "
                                         "530 Login incorrect."));
            }),
        CompanionNameDialog(),
        Pool(),
        CheckResult(),
        Alone<TfrDatumauswahl>("Datumauswahl"),
        DownloadFromPool(),
        Modal<TfrDatenimport>("Datenimport", [] { ShowDatenimport(); }, ShowFinishedImport),
        Alone<TfrICSSendEmail>("SendEmail"),
        Alone<TfrImageViewer>("ImageViewer"),
        ChoiceDialog<TfrAuswahlAlterVonBis>("AuswahlAlterVonBis"),
        ChoiceDialog<TfrAuswahlMindeststarts>("AuswahlMindeststarts"),
        ChoiceDialog<TfrGeschlechtJahrgang>("GeschlechtJahrgang"),
        Picker<TfrGaue>("SelectGau", [] { SelectGau(kRechtJeder); }),
        Picker<TfrDisziplinen>("SelectDisziplin", [] { SelectDisziplin(kRechtJeder); }),
        DisciplinePickerOfTheSeasons(),
        Picker<TfrVereine>("SelectVerein", [] { SelectVerein(kRechtJeder); }),
        Picker<TfrVereine>("SelectVereine", [] {
            // The call fills the chosen list, which is then dropped; only the picture of the
            // picker matters.
            QStringList chosen;
            SelectVereine(kRechtJeder, chosen);
        }),
        Picker<TfrPaesse>("SelectPass", [] { SelectPass(kRechtJeder); }),
        ClubPickerOfTheMessageBoard(),
        Preview(),
        Violation<TfrStartUnterhalb>("StartUnterhalb"),
        Violation<TfrStartFestQuer>("StartFestQuer"),
    };
    return shots;
}

void SeedSmallSeason(LeagueData &data)
{
    // The district and discipline are read back from the season row this helper created.
    const int saison = data.saison(QStringLiteral("Rundenwettkampf"), 2025);
    // The season's district, so that the club list and the pickers list the clubs.
    const int gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    const int disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
    // The group is set to four clubs, matching the four teams and the GRUPPENZAHL of the key set
    // below.
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 4, WOCHENTAG = 7 WHERE LIGAGRUPPE_ID = :P1"), {gruppe});
    QList<int> teams;
    const char *names[] = {"Adler", "Biber", "Dachs", "Falke"};
    for (int i = 0; i < 4; ++i) {
        const int verein = data.verein(1201 + i, QString::fromLatin1(names[i]));
        // A district id of zero or less is written as NULL.
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau > 0 ? QVariant(gau) : QVariant(), verein});
        data.pass(12001 + i, verein, QStringLiteral("Schütze %1").arg(i + 1), QStringLiteral("Eva"));
        // teams[n-1] is the team with set number n, which is how the pairing keys below index it.
        teams << data.mannschaft(gruppe, verein, 1, i + 1);
    }
    const int size = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
    data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, 4)"), {size, disziplin});
    // Each key holds round, pairing, home set number and guest set number. Across the three
    // rounds, every set meets every other set once.
    const int keys[][4] = {{1, 1, 1, 4}, {1, 2, 2, 3}, {2, 1, 4, 3}, {2, 2, 1, 2}, {3, 1, 2, 4}, {3, 2, 3, 1}};
    for (const auto &k : keys) {
        data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"), {size, k[0], k[1], k[2], k[3]});
        // Example: key {2,1,4,3} makes round 2, a week after the start day, with team 4 hosting
        // team 3. It also makes round 5, three weeks after that, with the sides swapped.
        const QDate day = QDate(2025, 10, 4).addDays(7 * (k[0] - 1));
        data.wettkampf(gruppe, k[0], day, teams[k[2] - 1], teams[k[3] - 1]);
        data.wettkampf(gruppe, k[0] + 3, day.addDays(21), teams[k[3] - 1], teams[k[2] - 1]);
    }
    // Six rounds, in calendar weeks 40 to 45.
    for (int round = 1; round <= 6; ++round)
        data.exec(QStringLiteral("INSERT INTO TERMINDURCHGANG (GRUPPEN_ID, DURCHGANG, KW, JAHR, WOCHENTAG, VONWOCHENTAG, "
                                 "NACHWOCHENTAG) VALUES (:P1, :P2, :P3, 2025, 0, 0, 0)"), {size, round, 39 + round});
    // Marks the seeded season active, which FirstPairing and the windows read.
    data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
}

std::unique_ptr<TfrMain1> StartWithSmallSeason(AppFixture &app)
{
    // The report templates are copied into the fixture's home before connecting.
    CopyReportTemplates(app.home.file(QStringLiteral("FRReports")));
    app.connect();
    {
        LeagueData data(dmH->coTNLX);
        // The scope ends the LeagueData before the disconnect below.
        SeedSmallSeason(data);
    }
    dmH->Disconnect();
    RegisterWindowOpeners();
    // The main window enables the actions of the openers registered before it.
    auto main = std::make_unique<TfrMain1>();
    // Returns null when login or start-up fails, which the caller reports.
    if (!StartMainWindow(*main))
        return nullptr;
    return main;
}

bool StartMainWindow(TfrMain1 &main)
{
    // The login answer is queued before Startup asks for it.
    AnswerLogin(QStringLiteral("zuna"));
    if (!main.Startup())
        return false;
    // The main window is sized to the screen constants, so its picture fills the simulated screen.
    main.resize(kScreenWidth, kScreenHeight);
    main.show();
    Settle();
    return true;
}
