// The result-entry window's result tables (short and long form: preview, PDF, publishing on
// the website), the fixed-width result list, the team averages and the start counts.
#include "ErgebnisMeldung.h"

#include "DM0.h"
#include "Ergebnistabellen.h"
#include "Errors.h"
#include "FRPrint.h"
#include "FTPTransfer.h"
#include "GuardedConnect.h"
#include "Readini.h"
#include "ReportFormular.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace Ergebnistabellen;

namespace {

// InfoMessage shows this when no match with a valid date is selected. currentMatchDay then aborts.
const QString kKeinePaarung =
    QStringLiteral("Keine Paarung ausgewählt: die Ergebnistabelle gilt der Woche der ausgewählten Paarung.");
// Resolved through ProgramFile by the list export. Its lines form the file's header.
const QString kHeaderTemplate = QStringLiteral("FRReports/rfErgebnistabelle.txt");

// Reads a column from the current row of the active-season query.
QVariant Saison(const char *column)
{
    return dmH->qrAktiveSaison->value(QString::fromLatin1(column));
}

// The menu of that title in the bar, created when missing.
QMenu *MenuOf(QMenuBar *bar, const QString &title)
{
    // The first action of the bar whose text equals the title and which carries a menu wins.
    // Without such an action a new menu is appended at the end of the bar.
    for (QAction *a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return bar->addMenu(title);
}

// The executor puts the PDF folder in front again; a name that already carries it drops it.
QString WithoutPdfFolder(const QString &baseName)
{
    // Folder "C:/PDF/" and name "C:/PDF/x" give "x". With an empty folder setting nothing is
    // stripped.
    const QString folder = LocalPath(PDFExportPath);
    if (!folder.isEmpty() && baseName.startsWith(folder))
        return baseName.mid(folder.size());
    return baseName;
}

void ShowUpload(bool kurzform, const QString &pdf)
{
    // The FTP root is both the start folder and the input for the folder list, so the two always
    // agree.
    ShowUploadDialog(dmH->GetErgebnisseFtpRoot(),
                     UploadFolders(kurzform, dmH->GetErgebnisseFtpRoot(), dmH->GetSportjahr(), Saison("FTP_DISZIPLIN").toString()),
                     pdf);
}

} // namespace

void TfrErgebnisMeldung::createErgebnistabellenActions()
{
    // Each action belongs to the window, gets an object name, and has its slot connected through
    // GuardedConnect.
    auto action = [this](const QString &caption, const char *name, auto slot) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        GuardedConnect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Mode 2 prints under the given base name. Mode 5, used only for publishing, writes the PDF.
    acErgebnistabelleKurzform = action(QStringLiteral("Ergebnistabelle Kurzform"), "acErgebnistabelleKurzform",
                                       [this] { ErgebnistabelleKurzformReport(2, QStringLiteral("Ergebnistabelle")); });
    acErgebnistabelleLangform = action(QStringLiteral("Ergebnistabelle Langform"), "acErgebnistabelleLangform",
                                       [this] { ErgebnistabelleLangformReport(2, QStringLiteral("Ergebnistabelle2")); });
    acErgebnisInsInternetStellen = action(QStringLiteral("Ergebnistabelle (Kurzform) auf die Website übertragen"),
                                          "acErgebnisInsInternetStellen", [this] { ErgebnistabelleVeroeffentlichen(true); });
    acErgebnisInsInsternetStellenLang = action(QStringLiteral("Ergebnistabelle (Langform) auf die Website übertragen"),
                                               "acErgebnisInsInsternetStellenLang",
                                               [this] { ErgebnistabelleVeroeffentlichen(false); });
    acErgebnislisteExport = action(QStringLiteral("Ergebnisliste exportieren (Feste Satzlänge mit Header)"),
                                   "acErgebnislisteExport", [this] { ErgebnislisteExport(); });
    // "Vorschau", "Drucken" and "Email" all show the short form.
    const auto kurzform = [this] { acErgebnistabelleKurzform->trigger(); };
    // These three trigger the short-form action, so they all run its slot with mode 2.
    acTabelleVorschau = action(QStringLiteral("Vorschau"), "acTabelleVorschau", kurzform);
    acTabelleDrucken = action(QStringLiteral("Drucken"), "acTabelleDrucken", kurzform);
    acTabelleEmail = action(QStringLiteral("Email"), "acTabelleEmail", kurzform);
    acStarts_ST = action(QStringLiteral("Anzahl Starts der Stammschützen"), "acStarts_ST", [this] { PrintAnzahlStartsST(2); });
    acMannschaftenDurchschnittTabelle = action(QStringLiteral("Mannschaften Durchschnitt-Tabelle"),
                                               "acMannschaftenDurchschnittTabelle",
                                               [this] { PrintMannschaftenDurchschnitt(false); });
    acMannschaftenDurchschnittTabelleLigaGrp = action(QStringLiteral("Mannschaften Durchschnitt-Tabelle gruppiert nach Liga"),
                                                      "acMannschaftenDurchschnittTabelleLigaGrp",
                                                      [this] { PrintMannschaftenDurchschnitt(true); });

    // An existing menu of this title in the bar is reused, so the actions join it rather than a
    // duplicate.
    QMenu *pruefen = MenuOf(menuBar(), QStringLiteral("Prüfen und veröffentlichen"));
    pruefen->addAction(acErgebnisInsInternetStellen);
    pruefen->addAction(acErgebnisInsInsternetStellenLang);
    MenuOf(menuBar(), QStringLiteral("Exportieren"))->addAction(acErgebnislisteExport);

    mnDrucken = new QMenu(QStringLiteral("Drucken..."), this);
    mnDrucken->setObjectName(QStringLiteral("mnDrucken"));
    for (QAction *a : {acTabelleVorschau, acTabelleDrucken, acTabelleEmail, acErgebnistabelleLangform, acStarts_ST,
                       acMannschaftenDurchschnittTabelle, acMannschaftenDurchschnittTabelleLigaGrp})
        mnDrucken->addAction(a);
    // Also in the window's menu, where the keyboard reaches it.
    mnFormular->insertMenu(acBeenden, mnDrucken);
    // The lower toolbar is reused when the window already has one, and created at the bottom edge
    // otherwise.
    auto *lower = findChild<QToolBar *>(QStringLiteral("tbUnten"));
    if (!lower) {
        lower = new QToolBar(QStringLiteral("Unten"), this);
        lower->setObjectName(QStringLiteral("tbUnten"));
        addToolBar(Qt::BottomToolBarArea, lower);
    }
    auto *button = new QToolButton(lower);
    button->setObjectName(QStringLiteral("btDrucken"));
    button->setText(mnDrucken->title());
    button->setMenu(mnDrucken);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button goes in front of the toolbar's first action. On an empty toolbar value(0) yields
    // a null action, and the button is then appended.
    lower->insertWidget(lower->actions().value(0), button);
}

QDate TfrErgebnisMeldung::currentMatchDay() const
{
    // A date is read only when a match is selected and the match query is open. Otherwise the date
    // stays invalid and the abort below follows.
    const QDate tag = m_match >= 0 && qrWettkampf->isOpen() ? qrWettkampf->value(QStringLiteral("WETTKAMPFTAG")).toDate()
                                                            : QDate();
    // Without a match there is no week: an empty date would give tables of a week in 1899.
    if (!tag.isValid() || IsNoDate(tag)) {
        InfoMessage(kKeinePaarung);
        // SilentAbort ends the calling action after the message, so no table is prepared and no
        // transaction is started.
        throw SilentAbort();
    }
    return tag;
}

QString TfrErgebnisMeldung::BuildErgebnistabelleTitle() const
{
    // With the rounds query closed the round is 0, and the title starts with "00".
    const int round = qrDurchgaenge->isOpen() ? qrDurchgaenge->value(QStringLiteral("DURCHGANGNR")).toInt() : 0;
    return Ergebnistabellen::BuildErgebnistabelleTitle(round, Saison("FTP_DISZIPLIN").toString(),
                                                       WocheVon(currentMatchDay()).bis);
}

bool TfrErgebnisMeldung::ErgebnistabelleKurzformReport(int mode, const QString &baseName)
{
    // The week is resolved before RunTable, so a missing match aborts before any transaction
    // starts.
    const Woche woche = WocheVon(currentMatchDay());
    return RunTable(*dmH, true, [&] {
        PrepareKurzform(*dmH, woche);
        if (mode == 2)
            return PrintReportFormular(rfErgebnistabelle1, 2, this, baseName);
        if (mode == 5)
            return PrintReportFormular(rfErgebnistabelle1, 5, this, WithoutPdfFolder(baseName));
        // Any other mode only prepares the queries and returns false. RunTable still closes them
        // afterwards.
        return false;
    });
}

bool TfrErgebnisMeldung::ErgebnistabelleLangformReport(int mode, const QString &baseName)
{
    const Woche woche = WocheVon(currentMatchDay());
    return RunTable(*dmH, false, [&] {
        // Mode 10 from the list export only sets the parameters. The queries stay closed and the
        // report marker stays unchanged.
        PrepareLangform(*dmH, woche, mode == 2 || mode == 5);
        if (mode == 2)
            return PrintReportFormular(rfErgebnistabelle2, 2, this, baseName);
        if (mode == 5)
            return PrintReportFormular(rfErgebnistabelle2, 5, this, WithoutPdfFolder(baseName));
        return false;
    });
}

void TfrErgebnisMeldung::ErgebnistabelleVeroeffentlichen(bool kurzform)
{
    // The title is built first, so a missing match aborts before the confirmation question.
    const QString title = BuildErgebnistabelleTitle();
    const int round = qrDurchgaenge->value(QStringLiteral("DURCHGANGNR")).toInt();
    if (!Ui().warningQuestion(QStringLiteral("ACHTUNG: Wollen Sie wirklich den Durchgang %1 senden?").arg(round), false))
        return;
    QString zusatz;
    // A cancelled input gives an empty addition.
    if (!Ui().getText(QStringLiteral("Dateinamenzusatz"), QStringLiteral("Wollen Sie einen Zusatz angeben z.B.:(korrigiert)"),
                      zusatz))
        zusatz.clear();
    // The addition is typed: it becomes part of one file name, never a folder.
    const QString base = PublishedBaseName(title, kurzform, zusatz);
    // The PDF's expected path, built from the same base name the report writes, without the
    // extension.
    const QString path = ReportExportFile(PDFExportPath, base, QString());
    const bool written = kurzform ? ErgebnistabelleKurzformReport(5, base) : ErgebnistabelleLangformReport(5, base);
    // Only the file this run wrote is published, never an older one of the same name.
    const QString pdf = path + QStringLiteral(".pdf");
    // Publishing needs both a successful write and the file on disk.
    if (written && QFileInfo::exists(pdf))
        ShowUpload(kurzform, pdf);
    else
        InfoMessage(QStringLiteral("Die Datei wurde nicht gefunden.\r\n") + path);
}

void TfrErgebnisMeldung::ErgebnislisteExport()
{
    // Called only to abort when no match is selected, before the save dialog opens.
    currentMatchDay();
    const QString file = Ui().getSaveFileName(QStringLiteral("Speichern unter"), ErgebnislisteFileName(dmH->GetSportjahr()),
                                              QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    if (file.isEmpty())
        return;
    // Sets the long form's week parameters for the selected match day. ErgebnislisteLines then
    // opens and reads the same queries.
    ErgebnistabelleLangformReport(10, QString());
    QStringList lines = WriteErgebnislisteHeader(ProgramFile(kHeaderTemplate), Saison("BEZEICHNUNG").toString());
    lines << ErgebnislisteLines(*dmH);
    // The lines are written in Windows-1252. A failed write throws AppError, and "fertig" is not
    // shown.
    if (!WriteCp1252Lines(file, lines))
        throw AppError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(file));
    InfoMessage(QStringLiteral("fertig"));
}

void TfrErgebnisMeldung::PrintAnzahlStartsST(int mode)
{
    EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrAnzahlStarts_ST"));
    q->close();
    q->setParam(QStringLiteral("saison_id"), dmH->ActiveSaisonID());
    q->open();
    q->first();
    // Any mode other than 2 only opens the query on its first row.
    if (mode == 2)
        PrintReportFormular(rfAnzahlStarts_ST, 2, this, windowTitle());
}

void TfrErgebnisMeldung::PrintMannschaftenDurchschnitt(bool nachLiga)
{
    EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrMannschaftenDurchschnitt"));
    q->close();
    q->setParam(QStringLiteral("saison_id"), dmH->ActiveSaisonID());
    // Ordering 1: best average first; 2: by league order, best average first within a league.
    q->setOrdering(nachLiga ? 1 : 0);
    q->open();
    q->first();
    if (nachLiga)
        PrintReportFormular(rfMannschaftenDurchschnittLigaGrp, 2, this, QStringLiteral("MannschaftenDurchschnittLigaGrp"));
    else
        PrintReportFormular(rfMannschaftenDurchschnitt, 2, this, QStringLiteral("MannschaftenDurchschnitt"));
}
