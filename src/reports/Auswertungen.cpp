/*
 * Implements the report menu's actions. These cover printing the ranking forms; producing the
 * schedule and best-shooter lists for the press as preview, PDF or rich text; and publishing
 * rankings as a PDF followed by an upload dialog. Most actions ask for input, set parameters on
 * named report queries of the data module dmH and open them, then call PrintReportFormular with a
 * form number and an output mode. The helpers in the unnamed namespace read the active season row,
 * parse round numbers, close queries on exit and build the schedule lines. RegisterAuswertungen
 * ties each action name to its function through the caller's setter.
 */
#include "Auswertungen.h"

#include "AuswahlAlterVonBis.h"
#include "Base.h"
#include "DM0.h"
#include "Errors.h"
#include "FRPrint.h"
#include "FTPTransfer.h"
#include "Query.h"
#include "Readini.h"
#include "ReportFormular.h"
#include "RtfFiles.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <vector>

namespace {

// Reads the given column from the current row of the active season query; column names are passed
// as Latin-1 text.
QVariant Saison(const char *column)
{
    return dmH->qrAktiveSaison->value(QString::fromLatin1(column));
}

// A typed round number; a text that is none ends the action like a failed conversion.
int RoundNumber(const QString &text)
{
    // Surrounding blanks are ignored, so " 3 " gives 3. "3a" or an empty text throws AppError,
    // which ends the calling action.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return value;
}

// Asks for a round; false when cancelled.
bool AskRound(const QString &title, QString &text)
{
    // Cleared first so the input field starts empty even when the caller passes a filled string.
    text.clear();
    return Ui().getText(title, QStringLiteral("für welchen Durchgang"), text);
}

void OpenOrRefresh(EditableQuery *query)
{
    // An open query is refreshed rather than reopened, so repeated runs of an action reuse the
    // same query object.
    if (query->isOpen())
        query->refresh();
    else
        query->open();
}

// Only a file this run wrote is opened, never an older one of the same name.
void OpenPdfWhenWritten(bool written, int mode, const QString &title)
{
    // Only mode 5, the one the PDF actions pass, has a file to show; preview and the other modes
    // return here.
    if (mode != 5 || !written)
        return;
    ShellOpen(ReportExportFile(PDFExportPath, title, QStringLiteral(".pdf")));
}

// Closes the named report queries when the action ends, also after an error.
struct CloseQueries {
    QStringList names;
    ~CloseQueries()
    {
        // Names without a registered query, or with no query object, are skipped, so an action
        // that stopped halfway still ends without error.
        for (const QString &name : names)
            if (ReportQueryInfo *info = dmH->reportQuery(name); info && info->query)
                info->query->close();
    }
};

// ---- schedule as rich text ----

struct PlanRow {
    QString gruppe;
    QDate tag;
    QString paarung;
};

QString SideText(const QVariant &verein, const QVariant &nr)
{
    // A "Frei" side, in any letter case, is written as Frei with no team number. Any other side
    // gives the club name, a space and the team number, for example "SV Nord" with 2 giving "SV
    // Nord 2".
    const QString name = verein.toString();
    if (name.compare(QStringLiteral("Frei"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Frei");
    return name + QLatin1Char(' ') + VariantText(nr);
}

QString PlanSql(bool ersteHaelfte)
{
    // The halves split at (anzahlvereine * 2 - 2) / 2. With 6 clubs that is 5, so rounds 1 to 5 go
    // to the first half and 6 onwards to the second. The order by keeps each group's matches
    // together and sorted by day, which the grouping in PlanLines relies on.
    QStringList lines{
        QStringLiteral("select l.bezeichnung as Liga, lg.bezeichnung as LigaGruppe, w.wettkampftag,"),
        QStringLiteral("vh.vereinsnr as hvereinsnr, vh.kurzname as hverein, mh.mannschaftsnr as hmannschaftsnr,"),
        QStringLiteral("vg.vereinsnr as gvereinsnr, vg.kurzname as gverein, mg.mannschaftsnr as gmannschaftsnr,"),
        QStringLiteral("s.bezeichnung, s.sportjahr, s.startzeit, l.TERMINLISTEFUSSTEXT,"),
        QStringLiteral("w.durchgangnr, lg.anzahlvereine"),
        QStringLiteral("from wettkampf w"),
        QStringLiteral("join saisonen s on (s.saison_id = w.saison_id)"),
        QStringLiteral("join mannschaften mh on (mh.mannschaft_id = w.heim_mannschaft_id)"),
        QStringLiteral("join vereine vh on (vh.verein_id = mh.verein_id)"),
        QStringLiteral("join mannschaften mg on (mg.mannschaft_id = w.gast_mannschaft_id)"),
        QStringLiteral("join vereine vg on (vg.verein_id = mg.verein_id)"),
        QStringLiteral("join ligengruppen lg on (lg.ligagruppe_id = w.ligagruppe_id)"),
        QStringLiteral("join ligen l on (l.ligen_id = lg.ligen_id)"),
        QStringLiteral("where w.saison_id = :saison_id"),
        ersteHaelfte ? QStringLiteral("and (durchgangnr <= (((anzahlvereine * 2) - 2) / 2))")
                     : QStringLiteral("and (durchgangnr > (((anzahlvereine * 2) - 2) / 2))"),
        QStringLiteral("order by s.saison_id, l.reihenfolge, lg.reihenfolge, w.wettkampftag"),
    };
    return lines.join(QLatin1Char('\n'));
}

QList<RtfLine> PlanLines(bool ersteHaelfte)
{
    Query query(dmH->coTNLX, PlanSql(ersteHaelfte));
    query.setParam(QStringLiteral("saison_id"), dmH->ActiveSaisonID());
    query.open();
    std::vector<PlanRow> rows;
    QString fussText;
    bool first = true;
    while (query.next()) {
        // The footer text comes from the first row only; an empty result leaves it empty.
        if (first)
            fussText = query.value(QStringLiteral("TERMINLISTEFUSSTEXT")).toString();
        first = false;
        // Each row becomes one pairing: the group as league plus group name, the match day, and
        // home and guest joined by a hyphen.
        rows.push_back({query.value(QStringLiteral("LIGA")).toString() + QLatin1Char(' ')
                            + query.value(QStringLiteral("LIGAGRUPPE")).toString(),
                        query.value(QStringLiteral("WETTKAMPFTAG")).toDate(),
                        SideText(query.value(QStringLiteral("HVEREIN")), query.value(QStringLiteral("HMANNSCHAFTSNR")))
                            + QLatin1Char('-')
                            + SideText(query.value(QStringLiteral("GVEREIN")), query.value(QStringLiteral("GMANNSCHAFTSNR")))});
    }
    query.close();

    QList<RtfLine> lines;
    auto add = [&lines](const QString &text, bool bold) { lines.append(RtfLine{text, Qt::black, bold}); };
    // The heading lines are always written first: season and start time, then the footer text,
    // then a blank line.
    add(Saison("BEZEICHNUNG").toString() + QStringLiteral(": Start Rundenwettkampf ")
            + VariantText(Saison("STARTZEIT")) + QStringLiteral(" Uhr"),
        true);
    add(fussText, true);
    add(QString(), true);
    // A half without matches keeps only its heading lines.
    if (rows.empty())
        return lines;

    // Consecutive rows with the same group and day are joined with "; " into one line, and each
    // group change adds a bold heading. For example, rows A/day1 p1, A/day1 p2, A/day2 p3 and
    // B/day1 p4 give: A, day1: p1; p2, day2: p3, B, day1: p4.
    QString gruppe = rows.front().gruppe;
    QDate tag = rows.front().tag;
    QString paarungen;
    add(gruppe, true);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!paarungen.isEmpty())
            paarungen += QStringLiteral("; ");
        paarungen += rows[i].paarung;
        const bool last = i + 1 == rows.size();
        // The gathered pairings are written only when the next row starts a new day or group, or
        // after the last row.
        if (!last && rows[i + 1].gruppe == gruppe && rows[i + 1].tag == tag)
            continue;
        add(tag.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(": ") + paarungen, false);
        paarungen.clear();
        if (last)
            break;
        tag = rows[i + 1].tag;
        // A new day within the same group needs no heading; only a group change adds one.
        if (rows[i + 1].gruppe != gruppe) {
            gruppe = rows[i + 1].gruppe;
            add(gruppe, true);
        }
    }
    return lines;
}

// ---- publishing ----

void PrepareMannschaftenDurchschnitt(int ordering)
{
    EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrMannschaftenDurchschnitt"));
    q->setParam(QStringLiteral("saison_id"), dmH->ActiveSaisonID());
    // The caller passes 0 or 1, one value for each of the two team tables of PublishAuswertung.
    q->setOrdering(ordering);
    OpenOrRefresh(q);
    q->first();
}

// Uploads into rwk, then the sport year minus one, then the discipline name, then Schnitte, all
// below the results FTP root.
void ShowUpload(const QString &pdf)
{
    // Folder names from data are entered as single names.
    ShowUploadDialog(dmH->GetErgebnisseFtpRoot(),
                     {QStringLiteral("rwk"), QString::number(dmH->GetSportjahr() - 1),
                      SafeFileNamePart(Saison("FTP_DISZIPLIN").toString()), QStringLiteral("Schnitte")},
                     pdf);
}

} // namespace

// ---------------------------------------------------------------- "Ausdrucken"

void AVGLigaEinzelrang(QWidget *owner)
{
    // All five plain print actions here pass mode 0 together with the report's title.
    PrintReportFormular(rfLigaEinzelrangDurchschnitt, 0, owner, QStringLiteral("LigaEinzelrangDurchschnitt"));
}

void AVGGruppeEinzelrang(QWidget *owner)
{
    PrintReportFormular(rfGruppeEinzelrangDurchschnitt, 0, owner, QStringLiteral("GruppeEinzelrangDurchschnitt"));
}

void AVGSchuetze(QWidget *owner)
{
    PrintReportFormular(rfEinzelrangJahrgang, 0, owner, QStringLiteral("EinzelrangJahrgang"));
}

void AVGEinzelrandAlle(QWidget *owner)
{
    PrintReportFormular(rfEinzelrangAlle, 0, owner, QStringLiteral("EinzelrangAlle"));
}

void AVGEinzelrangDurchschnittAlle(QWidget *owner)
{
    PrintReportFormular(rfEinzelrangDurchschnittAlle, 0, owner, QStringLiteral("EinzelrangDurchschnittAlle"));
}

void StarterNachAlter(QWidget *owner)
{
    int von = 0, bis = 0;
    // Cancelling the dialog ends the action before any query is opened or anything is printed.
    if (SelectAlterVonBis(von, bis) != TfrBase::mrOk)
        return;
    // The age range query is opened before the form is printed.
    dmH->OpenErgebnisseAlterVonBis(von, bis);
    PrintReportFormular(rfErgebnisseAlterVonBis, 2, owner, QStringLiteral("ErgebnisseAlterVonBis"));
}

void KeineErgebnisse(QWidget *owner)
{
    QString text;
    if (!Ui().getText(QStringLiteral("Mannschaften ohne Ergebnis"), QStringLiteral("für welchen Durchgang"), text))
        return;
    // An invalid round throws here, before any query is opened.
    dmH->OpenKeineErgebnisse(RoundNumber(text));
    PrintReportFormular(rfMannschaftenOhneErgebnis, 2, owner, QStringLiteral("MannschaftenOhneErgebnis"));
}

// ---------------------------------------------------------------- "Für Zeitungsbericht"

void PrintTerminplan(QWidget *owner, int mode)
{
    QString text;
    if (!AskRound(QStringLiteral("Terminplan anzeigen"), text))
        return;
    const int round = RoundNumber(text);
    // Declared before the query is opened, so the query is closed when the function ends, even if
    // printing throws.
    CloseQueries closer{{QStringLiteral("qrWettkampfplan2")}};
    EditableQuery *plan = dmH->requireReportQuery(QStringLiteral("qrWettkampfplan2"));
    plan->setParam(QStringLiteral("DURCHGANGNR"), round);
    OpenOrRefresh(plan);
    plan->first();
    // The title uses the round as typed, so a typed "03" appears as DG03 while the query receives
    // 3.
    const QString title = QStringLiteral("Wettkampfplan %1 DG%2").arg(Saison("DISZIPLIN").toString(), text);
    const bool written = PrintReportFormular(rfWettkampfplan2, mode, owner, title);
    OpenPdfWhenWritten(written, mode, title);
}

void PrintBestschuetzen(QWidget *owner, int mode)
{
    QString text;
    if (!AskRound(QStringLiteral("Bestschützen anzeigen"), text))
        return;
    const int round = RoundNumber(text);
    CloseQueries closer{{QStringLiteral("qrWettkampf2"), QStringLiteral("qrBestschuetzen1"),
                         QStringLiteral("qrBestschuetzen2")}};
    const int saison = dmH->ActiveSaisonID();
    EditableQuery *wettkampf = dmH->requireReportQuery(QStringLiteral("qrWettkampf2"));
    wettkampf->setParam(QStringLiteral("DURCHGANGNR"), round);
    wettkampf->setParam(QStringLiteral("SAISON_ID"), saison);
    OpenOrRefresh(wettkampf);
    wettkampf->first();
    // The day of the round's first match chooses the week whose results are listed.
    QDate tag = wettkampf->value(QStringLiteral("WETTKAMPFTAG")).toDate();
    // A round without match has no day: the week of the empty date gives empty lists.
    if (!tag.isValid())
        tag = QDate(1899, 12, 30);
    const QDate von = WeekStartDate(tag);
    const QDate bis = WeekEndDate(true, tag);
    // Row i holds the season columns for list i + 1: qrBestschuetzen1 takes the ERGEBNIS1
    // thresholds and qrBestschuetzen2 the ERGEBNIS2 ones.
    const char *const columns[2][2] = {{"ERGEBNIS1ABRINGE", "ERGEBNIS1MAXRINGE"}, {"ERGEBNIS2ABRINGE", "ERGEBNIS2MAXRINGE"}};
    for (int i = 0; i < 2; ++i) {
        EditableQuery *q = dmH->requireReportQuery(QStringLiteral("qrBestschuetzen%1").arg(i + 1));
        q->setParam(QStringLiteral("abRinge"), Saison(columns[i][0]));
        q->setParam(QStringLiteral("SAISON_ID"), saison);
        q->setParam(QStringLiteral("vonwettkampftag"), von);
        q->setParam(QStringLiteral("biswettkampftag"), bis);
        q->setParam(QStringLiteral("ligamaxringe"), Saison(columns[i][1]));
        OpenOrRefresh(q);
    }
    const QString title = QStringLiteral("Bestschützen %1 DG%2").arg(Saison("DISZIPLIN").toString(), text);
    const bool written = PrintReportFormular(rfBestschuetzen, mode, owner, title);
    OpenPdfWhenWritten(written, mode, title);
}

QString ExportTerminplanRTF(bool ersteHaelfte)
{
    // The lines are built first, so the query runs before the folder is created or a file is
    // written.
    const QList<RtfLine> lines = PlanLines(ersteHaelfte);
    const QString folder = ProgramFile(QStringLiteral("\\Export\\RTF"));
    // Creates the whole folder path when it is missing and leaves an existing folder as it is.
    QDir().mkpath(folder);
    // Separators would split the cleaning into folder and name; they are dropped like the
    // other characters not allowed in file names.
    QString saison = Saison("BEZEICHNUNG").toString();
    saison.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    // The name is the half's prefix, followed by the season name without slashes and ".rtf".
    const QString name = (ersteHaelfte ? QStringLiteral("Vorrunde_Terminplan") : QStringLiteral("Rückrunde_Terminplan"))
        + saison + QStringLiteral(".rtf");
    const QString file = folder + QLatin1Char('/') + CleanFileName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    if (!SaveRtfFile(file, lines, font))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(file));
    // Shows the folder holding the file, then returns the file's path.
    ShellOpen(folder);
    return file;
}

void TerminplanRTF(QWidget *)
{
    // The first half is written, then the second; if the first throws, the second is not written.
    ExportTerminplanRTF(true);
    ExportTerminplanRTF(false);
}

void TerminplanVorschau(QWidget *owner)
{
    PrintTerminplan(owner, 2);
}

void TerminplanPDF(QWidget *owner)
{
    PrintTerminplan(owner, 5);
}

void BestschuetzenVorschau(QWidget *owner)
{
    PrintBestschuetzen(owner, 2);
}

void BestschuetzenPDF(QWidget *owner)
{
    PrintBestschuetzen(owner, 5);
}

// ---------------------------------------------------------------- "Ins Internet stellen"

QString GetAuswertungTitel(int type)
{
    // Indexed by type - 3, so types 3 to 9 map onto the seven entries; for example, type 4 gives
    // the team averages of all.
    static const char *const formats[] = {
        "Einzelrang je Klasse (%1-%2)",
        "Mannschaften Durchschnitt Alle (%1-%2)",
        "Mannschaften Durchschnitt je Klasse (%1-%2)",
        "Einzelrang aller Schützen (%1-%2)",
        "Einzelrang Durchschnitt aller Schützen (%1-%2)",
        "Einzelrang Durchschnitt je Klasse (%1-%2)",
        "Einzelrang Jahrgang (%1-%2)",
    };
    if (type < 3 || type > 9)
        return QString();
    // %1 is the discipline short code. %2 is the third and fourth digits of the sport year, so a
    // four-digit year ending in 24 gives 24.
    return QString::fromUtf8(formats[type - 3])
        .arg(Saison("FTP_DISZIPLINKZ").toString(), QString::number(dmH->GetSportjahr()).mid(2, 2));
}

void PublishAuswertung(QWidget *owner, int type, int report)
{
    // Declining ends the action before anything is printed or uploaded.
    if (!Ui().warningQuestion(QStringLiteral("ACHTUNG: Wollen Sie wirklich die Auswertung ins Internet stellen?"), false))
        return;
    QString zusatz;
    // Cancelling the suffix dialog only empties the suffix; it does not stop the action.
    if (!Ui().getText(QStringLiteral("Dateinamenzusatz"), QStringLiteral("Wollen Sie einen Zusatz angeben z.B.:(korrigiert)"),
                      zusatz))
        zusatz.clear();
    const QString name = GetAuswertungTitel(type) + zusatz;
    // The path is built without an extension, and ".pdf" is appended below for the check.
    const QString path = ReportExportFile(PDFExportPath, name, QString());
    // Only the two team tables get their query prepared here: ordering 0 for type 4 and 1 for type
    // 5. The other types print without preparation in this file.
    if (type == 4)
        PrepareMannschaftenDurchschnitt(0);
    else if (type == 5)
        PrepareMannschaftenDurchschnitt(1);
    // A file left from an earlier run is never published in place of this one.
    const bool written = PrintReportFormular(report, 5, owner, name);
    const QString pdf = path + QStringLiteral(".pdf");
    // The upload is offered only when this run reported writing and the file exists; otherwise the
    // expected path is shown.
    if (written && QFileInfo::exists(pdf))
        ShowUpload(pdf);
    else
        InfoMessage(QStringLiteral("Die Datei wurde nicht gefunden.\r\n") + path);
}

void AVGLigaEinzelrangInternet(QWidget *owner)
{
    PublishAuswertung(owner, 3, rfLigaEinzelrangDurchschnitt);
}

void AVGGruppeEinzelrangInternet(QWidget *owner)
{
    PublishAuswertung(owner, 8, rfGruppeEinzelrangDurchschnitt);
}

void AVGSchuetzeInternet(QWidget *owner)
{
    PublishAuswertung(owner, 9, rfEinzelrangJahrgang);
}

void AVGEinzelrandAlleInternet(QWidget *owner)
{
    PublishAuswertung(owner, 6, rfEinzelrangAlle);
}

void AVGEinzelrangDurchschnittAlleInternet(QWidget *owner)
{
    PublishAuswertung(owner, 7, rfEinzelrangDurchschnittAlle);
}

void AVGMannschaftsTabelle(QWidget *owner)
{
    PublishAuswertung(owner, 4, rfMannschaftenDurchschnitt);
}

void AVGMannschaftsTabelleLigga(QWidget *owner)
{
    PublishAuswertung(owner, 5, rfMannschaftenDurchschnittLigaGrp);
}

// ----------------------------------------------------------------

void RegisterAuswertungen(const AuswertungOpenerSetter &setOpener, const std::function<QWidget *()> &mainWindow)
{
    // Each entry pairs an action's object name with the function that runs for it.
    const std::pair<const char *, void (*)(QWidget *)> actions[] = {
        {"acAVGLigaEinzelrang", AVGLigaEinzelrang},
        {"acAVGGruppeEinzelrang", AVGGruppeEinzelrang},
        {"acAVGSchuetze", AVGSchuetze},
        {"acAVGEinzelrandAlle", AVGEinzelrandAlle},
        {"acAVGEinzelrangDurchschnittAlle", AVGEinzelrangDurchschnittAlle},
        {"acStarterNachAlter", StarterNachAlter},
        {"ackeineErgebnisse", KeineErgebnisse},
        {"acTerminplanRTF", TerminplanRTF},
        {"acTerminplanVorschau", TerminplanVorschau},
        {"acTerminplanPDF", TerminplanPDF},
        {"acBestschuetzenVorschau", BestschuetzenVorschau},
        {"acBestschuetzenPDF", BestschuetzenPDF},
        {"acAVGLigaEinzelrangInternet", AVGLigaEinzelrangInternet},
        {"acAVGGruppeEinzelrangInternet", AVGGruppeEinzelrangInternet},
        {"acAVGSchuetzeInternet", AVGSchuetzeInternet},
        {"acAVGEinzelrandAlleInternet", AVGEinzelrandAlleInternet},
        {"acAVGEinzelrangDurchschnittAlleInternet", AVGEinzelrangDurchschnittAlleInternet},
        {"acAVGMannschaftsTabelle", AVGMannschaftsTabelle},
        {"acAVGMannschaftsTabelleLigga", AVGMannschaftsTabelleLigga},
    };
    for (const auto &[name, action] : actions) {
        // The function pointer is copied into the lambda and mainWindow is captured by value, so
        // the opener stays usable after this call. The owner window is fetched each time the
        // action runs, or is null when no getter was given.
        auto run = action;
        setOpener(QString::fromLatin1(name), [run, mainWindow] { run(mainWindow ? mainWindow() : nullptr); });
    }
}
