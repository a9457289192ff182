/*
 * Shows and maintains the matches (WETTKAMPF) of the active season: qr1 joins each match with its
 * home and away teams, their clubs, the league group and the league, and follows
 * dmH->qrAktiveSaison through SAISON_ID. CreateWettkampf has Schedule compute the whole plan from
 * the season and its discipline and then write it, while DeleteWettkampf removes it. Both, like
 * edits and deletes in the grid, first pass CheckEditable, which throws SilentAbort once results
 * or the offline database exist. Two report queries are opened with the season id just for a
 * report preview, and WettkampfplanExport writes qr1 as fixed-width CP1252 text with one header
 * block from a template file per league group.
 */
#include "Wettkampfplan.h"

#include "DM0.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "Query.h"
#include "Readini.h"
#include "ReleaseGuard.h"
#include "ScheduleGeneration.h"
#include "ReportFormular.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QFileInfo>
#include <QLocale>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QToolBar>

// INI section in which the export keeps its last folder and file name.
const QString TfrWettkampfplan::kSection = QStringLiteral("TfrWettkampfplan");
// Path relative to the program, resolved by ProgramFile in HeaderLines.
const QString TfrWettkampfplan::kHeaderTemplate = QStringLiteral("FRReports/rfWettkampfplanHeader.txt");
// The club names follow this text, one per line, joined with CRLF.
const QString TfrWettkampfplan::kClubsWithoutTeamName =
    QStringLiteral("Folgende Vereine haben keinen Zweitnamen oder keinen Kurznamen; ihre Mannschaften stehen "
                   "ohne Namen im Wettkampfplan oder in den Auswertungen. Tragen Sie die Namen unter \"Vereine\" nach:\r\n");

namespace {
// The match day in the format "ddd, dd.mmm.yyyy" with the short names of the German calendar:
// two letters for the day, three for the month ("Fr, 04.Dez.2026", "Di, 01.Sep.2026").
QString MatchDayText(const QDate &day)
{
    // Indexed by dayOfWeek() - 1, so Monday (1) gives "Mo" and Sunday (7) gives "So"; months by
    // month() - 1.
    static const char *const days[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    static const char *const months[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    // An invalid date, such as a NULL match day, gives an empty text, and returning here keeps
    // both array indices in range.
    if (!day.isValid())
        return QString();
    // For example, 1 March 2027, a Monday, gives "Mo, 01.Mär.2027"; day is padded to two digits,
    // year to four.
    return QStringLiteral("%1, %2.%3.%4")
        .arg(QString::fromUtf8(days[day.dayOfWeek() - 1]))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf8(months[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

// The match day as the grid shows it.
class MatchDayDelegate : public FieldDelegate
{
public:
    using FieldDelegate::FieldDelegate;
    // The model shows dates as text already; the day is taken from the stored value.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base QStyledItemDelegate fills font, colours and alignment; only the text is then
        // replaced.
        QStyledItemDelegate::initStyleOption(option, index);
        // EditRole gives the stored date rather than the model's text, and a NULL value turns into
        // an invalid date and an empty cell.
        option->text = MatchDayText(index.data(Qt::EditRole).toDate());
    }
};

// The club's name, followed by the team number when the team has one (the bye team has none).
QString TeamSql(const char *club, const char *team)
{
    // With ZWEITNAME "SV Nord" and MANNSCHAFTSNR 2 the result is "SV Nord 2"; with 0 or NULL the
    // number is left off. The text is cut to its first 55 characters.
    return QStringLiteral("SUBSTRING(CASE WHEN %2.MANNSCHAFTSNR >= 1 THEN %1.ZWEITNAME || ' ' || %2.MANNSCHAFTSNR "
                          "ELSE %1.ZWEITNAME END FROM 1 FOR 55)")
        .arg(QLatin1String(club), QLatin1String(team));
}

// A number as text; empty for NULL (a team without number).
QString NumberText(const QVariant &value)
{
    // A NULL team number gives an empty text in the export line.
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TfrWettkampfplan::TfrWettkampfplan(QWidget *parent)
    : TfrListBase(parent)
{
    // %1 and %2 become the TeamSql expressions for home and away; the inner joins drop any match
    // whose team, club, group or league row is missing.
    qr1->setSql(QStringLiteral(
                    "SELECT W.WETTKAMPF_ID, W.SAISON_ID, W.LIGAGRUPPE_ID, W.DURCHGANGNR, W.WETTKAMPFTAG, "
                    "W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, W.TAUSCHEN, V1.ZWEITNAME AS HEIM_KURZNAME, "
                    "M1.MANNSCHAFTSNR AS HEIM_MANNSCHAFTSNR, V2.ZWEITNAME AS GAST_KURZNAME, "
                    "M2.MANNSCHAFTSNR AS GAST_MANNSCHAFTSNR, LG.BEZEICHNUNG AS LIGENGRUPPE, LI.BEZEICHNUNG AS LIGA, "
                    "LG.LIGEN_ID, LI.TERMINLISTEFUSSTEXT, LG.ANZAHLVEREINE, LG.KURZNAME, %1 AS HEIM_VEREIN, "
                    "%2 AS GAST_VEREIN FROM WETTKAMPF W "
                    "JOIN MANNSCHAFTEN M1 ON (M1.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                    "JOIN MANNSCHAFTEN M2 ON (M2.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
                    "JOIN VEREINE V1 ON (V1.VEREIN_ID = M1.VEREIN_ID) "
                    "JOIN VEREINE V2 ON (V2.VEREIN_ID = M2.VEREIN_ID) "
                    "JOIN LIGENGRUPPEN LG ON (LG.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) "
                    "JOIN LIGEN LI ON (LI.LIGEN_ID = LG.LIGEN_ID)")
                    .arg(TeamSql("V1", "M1"), TeamSql("V2", "M2")));
    qr1->setKeyLink(QStringLiteral("WETTKAMPF"), QStringLiteral("WETTKAMPF_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_WETTKAMPF_ID"));
    // Only matches whose SAISON_ID equals the active season's row are loaded.
    qr1->setMaster(dmH->qrAktiveSaison, {}, {{QStringLiteral("SAISON_ID"), QStringLiteral("SAISON_ID")}});
    qr1->setDefaultValue(QStringLiteral("TAUSCHEN"), QStringLiteral("N"));
    // TAUSCHEN is stored as a character, 'N' on new rows, and edited as a boolean.
    qr1->setColumnKind(QStringLiteral("TAUSCHEN"), EditableQuery::ColumnKind::Bool);
    // The round number comes from generation and cannot be typed in the grid.
    qr1->setColumnReadOnly(QStringLiteral("DURCHGANGNR"), true);
    addSortChoice(QStringLiteral("WETTKAMPF_ID"), QStringLiteral("W.WETTKAMPF_ID"), QStringLiteral("WETTKAMPF_ID"));
    qr1->setOrdering(0);
    // Once results or the companion database exist, the schedule stays as it is.
    qr1->beforeEdit = [this](EditableQuery &) { CheckEditable(); };
    qr1->beforeDelete = [this](EditableQuery &) { CheckEditable(); };
    // A single corrected match is re-read so the joined names show; while CreateWettkampf runs,
    // m_generating skips this and the list is re-read once at the end.
    qr1->afterPost = [this](EditableQuery &q) {
        if (!m_generating)
            q.refresh();
    };
    setReport(rfWettkampfplan, QStringLiteral("Wettkampfplan"), QStringLiteral("Wettkampfplan"));
    registerReportDataset(QStringLiteral("Wettkampf"), qr1);
    setLayoutStore(QStringLiteral("Paarungsschluessel"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    qrAnzahlHeimkaempfe = new EditableQuery(dmH->coTNLX, this);
    qrAnzahlHeimkaempfe->setObjectName(QStringLiteral("qrAnzahlHeimkaempfe"));
    // A selectable procedure of the season; its SAISON_ID is set in AnzahlHeimkaempfe just before
    // each opening.
    qrAnzahlHeimkaempfe->setSql(QStringLiteral(
        "SELECT DURCHGANG, WETTKAMPFTAG, HEIM_VEREIN, GAST_VEREIN, LIGENGRUPPE, LIGA, HEIM_VEREIN_ID, STAENDE_10M, "
        "STAENDE_25M, ANZAHLMANNSCHAFTEN FROM ANZAHL_HEIMKAEMPFE(:SAISON_ID)"));
    registerReportDataset(QStringLiteral("Anzahl_Heimkaempfe"), qrAnzahlHeimkaempfe);

    // CELLE: report colour (blue-green-red) of the home count against the club's capacity,
    // home and away count; TAGE: the day as "dd.mm".
    qrHeimRechtSpiegel = new EditableQuery(dmH->coTNLX, this);
    qrHeimRechtSpiegel->setObjectName(QStringLiteral("qrHeimRechtSpiegel"));
    // CELLE is empty when a club has neither home nor away matches that day; otherwise it reads
    // code/home/away, and a NULL MAXDURCHGAENGE counts as 0, so any home match then takes the last
    // branch. TAGE turns a day in December's fourth into "04.12".
    qrHeimRechtSpiegel->setSql(QStringLiteral(
        "SELECT WETTKAMPFTAG, KURZNAME, STAENDE_10M, STAENDE_25M, MAXDURCHGAENGE, HEIMKAEMPFE, GASTKAEMPFE, "
        "VEREINSNR, ANZAHLMANNSCHAFTEN, "
        "CAST(CASE WHEN HEIMKAEMPFE < 1 AND GASTKAEMPFE < 1 THEN '' "
        "ELSE CASE WHEN HEIMKAEMPFE < COALESCE(MAXDURCHGAENGE, 0) THEN 32768 "
        "WHEN HEIMKAEMPFE = COALESCE(MAXDURCHGAENGE, 0) THEN 65535 ELSE 255 END "
        "|| '/' || HEIMKAEMPFE || '/' || GASTKAEMPFE END AS VARCHAR(20)) AS CELLE, "
        "CAST(LPAD(EXTRACT(DAY FROM WETTKAMPFTAG), 2, '0') || '.' || LPAD(EXTRACT(MONTH FROM WETTKAMPFTAG), 2, '0') "
        "AS VARCHAR(10)) AS TAGE "
        "FROM HEIMRECHSPIEGEL(:SAISON_ID) ORDER BY WETTKAMPFTAG, KURZNAME"));
    registerReportDataset(QStringLiteral("HeimRechtSpiegel"), qrHeimRechtSpiegel);

    // The list has no action to add a row: matches come from the generation.
    acEinfuegen->setVisible(false);
    // Disabling as well keeps its shortcut from inserting a row.
    acEinfuegen->setEnabled(false);
    // Single matches are corrected in the grid: the window has no detail view.
    setEditInGrid(true);

    // Each action is owned by the window; toolbar and menus are attached below.
    auto make = [this](const QString &text, const QString &name) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        return a;
    };
    acCreateWettkampf = make(QStringLiteral("Wettkampfaufstellung erzeugen"), QStringLiteral("acCreateWettkampf"));
    acDeleteAll = make(QStringLiteral("Wettkampf löschen"), QStringLiteral("acDeleteAll"));
    acAnzahlHeimkaempfe = make(QStringLiteral("Anzahl Heimkaempfe"), QStringLiteral("acAnzahlHeimkaempfe"));
    acHeimRechtSpiegel = make(QStringLiteral("Heimrecht-Spiegel"), QStringLiteral("acHeimRechtSpiegel"));
    acWettkampfplanExport = make(QStringLiteral("Wettkampfplan exportieren (Feste Satzlänge mit Header)"),
                                 QStringLiteral("acWettkampfplanExport"));
    auto *bar = addToolBar(QStringLiteral("Wettkampf"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(acCreateWettkampf);
    // Ctrl+Shift+W starts the generation as the toolbar button does.
    acCreateWettkampf->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    menuBar()->addMenu(QStringLiteral("Bearbeiten"))->addAction(acDeleteAll);
    QMenu *auswertungen = menuBar()->addMenu(QStringLiteral("Auswertungen"));
    // "Anzahl Heimkämpfe" is a submenu holding its one action.
    auswertungen->addMenu(QStringLiteral("Anzahl Heimkämpfe"))->addAction(acAnzahlHeimkaempfe);
    auswertungen->addAction(acHeimRechtSpiegel);
    menuBar()->addMenu(QStringLiteral("Datenexport"))->addAction(acWettkampfplanExport);
    GuardedConnect(acCreateWettkampf, &QAction::triggered, this, &TfrWettkampfplan::CreateWettkampf);
    GuardedConnect(acDeleteAll, &QAction::triggered, this, &TfrWettkampfplan::DeleteWettkampf);
    GuardedConnect(acAnzahlHeimkaempfe, &QAction::triggered, this, &TfrWettkampfplan::AnzahlHeimkaempfe);
    GuardedConnect(acHeimRechtSpiegel, &QAction::triggered, this, &TfrWettkampfplan::HeimRechtSpiegel);
    GuardedConnect(acWettkampfplanExport, &QAction::triggered, this, &TfrWettkampfplan::WettkampfplanExport);

    setGridColumns({{QStringLiteral("LIGA"), 140}, {QStringLiteral("LIGENGRUPPE"), 120},
                    {QStringLiteral("DURCHGANGNR"), 70}, {QStringLiteral("WETTKAMPFTAG"), 120},
                    {QStringLiteral("HEIM_VEREIN"), 170}, {QStringLiteral("GAST_VEREIN"), 170},
                    {QStringLiteral("TAUSCHEN"), 70}});
    openData();
    // The match-day column shows MatchDayText instead of the model's date text.
    gr1->setColumnDelegate(QStringLiteral("WETTKAMPFTAG"), new MatchDayDelegate(gr1));
    resize(900, 560);
}

// Results are checked before the offline database; each throws SilentAbort after its message, and
// callers such as beforeEdit rely on that exception to stop.
void TfrWettkampfplan::CheckEditable()
{
    if (dmH->ExistErgebnisse()) {
        InfoMessage(QStringLiteral("Es existieren bereits Ergebnisse. Vorgang nicht möglich!"));
        throw SilentAbort();
    }
    if (dmH->IsOfflineMelderErzeugt()) {
        InfoMessage(QStringLiteral("Vandrello Datenbank ist erzeugt. Vorgang nicht möglich!"));
        throw SilentAbort();
    }
}

// Computed by Schedule::Wettkampftag.
QDate TfrWettkampfplan::GetWettkampftag(int kw, int jahr, int wochentag)
{
    return Schedule::Wettkampftag(kw, jahr, wochentag);
}

bool TfrWettkampfplan::ConfirmDeleteAll()
{
    // CheckEditable may throw here, before the question is asked.
    CheckEditable();
    return Ui().question(QStringLiteral("Wollen Sie wirklich den kompletten Wettkampf löschen?"));
}

void TfrWettkampfplan::CreateWettkampf()
{
    CheckEditable();
    // Keeps afterPost from re-reading qr1 while the plan is written.
    m_generating = true;
    // finish holds the steps that end a generation: clear m_generating, drop an open edit, re-read
    // the list and go to its first row.
    ReleaseGuard finish([this] {
        m_generating = false;
        if (qr1->isEditing())
            qr1->cancel();
        qr1->refresh();
        qr1->first();
    });
    // All rows are fetched so rowCount sees whether any match exists at all.
    qr1->fetchAll();
    bool deleteOld = false;
    if (qr1->rowCount() > 0) {
        // No to this first question leaves the schedule unchanged.
        if (!Ui().question(QStringLiteral("Es existieren noch Wettkampfeinträge. Sollen sie gelöscht \r\nwerden?"))) {
            finish.release();
            return;
        }
        // No to the second question keeps the old rows and adds the new schedule to them.
        deleteOld = ConfirmDeleteAll();
    }

    // The season and its discipline select the leagues, pairing keys and round dates the plan is
    // built from.
    const int saison = dmH->ActiveSaisonID();
    const int disziplin = dmH->qrAktiveSaison->value(QStringLiteral("DISZIPLIN_ID")).toInt();
    // Teams are named after their club's second name; a club without one (an older database)
    // leaves its teams without a name. Said once, the generation goes on.
    const QStringList unnamed = Schedule::ClubsWithoutTeamName(dmH->coTNLX, saison);
    // A missing club name is only reported; generation continues.
    if (!unnamed.isEmpty())
        InfoMessage(kClubsWithoutTeamName + unnamed.join(QStringLiteral("\r\n")));
    // The whole schedule is computed before anything is written, and written in one transaction.
    const Schedule::Plan plan = Schedule::Generate(Schedule::LoadInput(dmH->coTNLX, saison, disziplin));
    // deleteOld decides whether the existing matches of the season are removed as part of the
    // write.
    Schedule::Write(dmH->coTNLX, saison, deleteOld, plan.matches);
    finish.release();
    // Pairings that could not be placed are listed after writing, before the final summary.
    if (!plan.skipped.isEmpty())
        Ui().warning(QStringLiteral("Folgende Paarungen wurden nicht erzeugt, weil der Durchgang oder die "
                                    "Mannschaft mit der Setznummer fehlt:\r\n")
                     + plan.skipped.join(QStringLiteral("\r\n")));
    InfoMessage(FertigText(plan.groupsWithoutMatches, plan.secondMatches));
}

QString TfrWettkampfplan::FertigText(const QStringList &groupsWithoutMatches, const QStringList &secondMatches)
{
    // With groupsWithoutMatches {"Gruppe A"} and no second matches the text is "fertig", two
    // CRLFs, "Ohne Wettkämpfe blieben:", CRLF, "Gruppe A".
    QString text = QStringLiteral("fertig");
    if (!groupsWithoutMatches.isEmpty())
        text += QStringLiteral("\r\n\r\nOhne Wettkämpfe blieben:\r\n") + groupsWithoutMatches.join(QStringLiteral("\r\n"));
    if (!secondMatches.isEmpty())
        text += QStringLiteral("\r\n\r\nNicht erzeugt, weil eine der Mannschaften in diesem Durchgang schon einen "
                               "Wettkampf hat:\r\n")
            + secondMatches.join(QStringLiteral("\r\n"));
    return text;
}

void TfrWettkampfplan::DeleteWettkampf()
{
    // ConfirmDeleteAll runs CheckEditable first, so an aborted check ends here without a question.
    if (!ConfirmDeleteAll())
        return;
    // Deletes all matches of the active season, then re-reads the list.
    Schedule::DeleteAll(dmH->coTNLX, dmH->ActiveSaisonID());
    qr1->refresh();
}

void TfrWettkampfplan::AnzahlHeimkaempfe()
{
    // Closing first lets the new season id take effect on the next open.
    qrAnzahlHeimkaempfe->close();
    qrAnzahlHeimkaempfe->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    qrAnzahlHeimkaempfe->open();
    ReportEmailSubject = QString::fromUtf8("AnzahlHeimkämpfe");
    // The grid is frozen while the preview runs; restore turns updates back on and closes the
    // report query.
    gr1->setUpdatesEnabled(false);
    ReleaseGuard restore([this] {
        gr1->setUpdatesEnabled(true);
        qrAnzahlHeimkaempfe->close();
    });
    CallPrintReport(rfAnzahlHeimkaempfe, PrintMode::Vorschau, this, QString::fromUtf8("AnzahlHeimkämpfe"));
    restore.release();
}

void TfrWettkampfplan::HeimRechtSpiegel()
{
    // Closed and reopened at each call, so every preview uses the current active season.
    qrHeimRechtSpiegel->close();
    qrHeimRechtSpiegel->setParam(QStringLiteral("SAISON_ID"), dmH->ActiveSaisonID());
    qrHeimRechtSpiegel->open();
    CallPrintReport(rfHeimrechtSpiegel, PrintMode::VorschauMitDialog, this, QString());
}

QStringList TfrWettkampfplan::HeaderLines(const QString &saison, const QString &liga, const QString &gruppe)
{
    const QString path = ProgramFile(kHeaderTemplate);
    QStringList lines;
    // A missing template or a failed CP1252 read throws AppError naming the path.
    if (!QFileInfo(path).isFile() || !ReadCp1252Lines(path, lines))
        throw AppError(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(path));
    const std::pair<QString, QString> placeholders[] = {
        {QStringLiteral("[Sportjahr]"), saison}, {QStringLiteral("[Klasse]"), liga}, {QStringLiteral("[Gruppe]"), gruppe}};
    for (QString &line : lines)
        for (const auto &[placeholder, value] : placeholders) {
            // Only the first occurrence of each placeholder in a line is replaced: "Klasse:
            // [Klasse]" with liga "Bezirksliga" becomes "Klasse: Bezirksliga".
            const int at = line.indexOf(placeholder);
            if (at >= 0)
                line.replace(at, placeholder.size(), value);
        }
    return lines;
}

QString TfrWettkampfplan::ExportFileName(int sportjahr)
{
    // Sport year n gives the name with n - 1 and n.
    return QStringLiteral("Terminplan %1_%2.txt").arg(sportjahr - 1).arg(sportjahr);
}

void TfrWettkampfplan::WettkampfplanExport()
{
    const int sportjahr = dmH->GetSportjahr();
    IniFile ini(ProgramIni());
    ini.load();
    // An empty stored folder proposes the bare file name.
    const QString folder = ini.readString(kSection, QStringLiteral("InitialDir"));
    const QString proposed = ExportFileName(sportjahr);
    const QString file = Ui().getSaveFileName(QStringLiteral("Speichern unter"),
                                              folder.isEmpty() ? proposed : folder + QLatin1Char('/') + proposed,
                                              QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    // An empty name means the dialog was cancelled; nothing is stored or written.
    if (file.isEmpty())
        return;
    const QFileInfo chosen(file);
    // Folder and name are saved before the export is written; a failed save throws and no export
    // is written.
    ini.writeString(kSection, QStringLiteral("InitialDir"), chosen.absolutePath());
    ini.writeString(kSection, QStringLiteral("FileName"), chosen.fileName());
    if (!ini.save())
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));

    const QString saison = dmH->qrAktiveSaison->value(QStringLiteral("BEZEICHNUNG")).toString();
    const QLocale german(QLocale::German);
    QStringList lines;
    qr1->first();
    // League and group of the first row open the first header block; a new block starts whenever
    // either differs from the previous row, so the list's ordering decides how often headers
    // repeat.
    int liga = qr1->value(QStringLiteral("LIGEN_ID")).toInt();
    int gruppe = qr1->value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
    lines << HeaderLines(saison, qr1->text(QStringLiteral("LIGA")), qr1->text(QStringLiteral("KURZNAME")));
    int counter = 0;
    // All rows are fetched so the loop covers the whole schedule, not only the loaded part.
    qr1->fetchAll();
    const int count = qr1->rowCount();
    for (int row = 0; row < count; ++row) {
        qr1->setCurrentRow(row);
        if (qr1->value(QStringLiteral("LIGEN_ID")).toInt() != liga || qr1->value(QStringLiteral("LIGAGRUPPE_ID")).toInt() != gruppe) {
            lines << QString() << QString();
            lines << HeaderLines(saison, qr1->text(QStringLiteral("LIGA")), qr1->text(QStringLiteral("KURZNAME")));
            liga = qr1->value(QStringLiteral("LIGEN_ID")).toInt();
            gruppe = qr1->value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
        }
        const QDate tag = qr1->value(QStringLiteral("WETTKAMPFTAG")).toDate();
        // The left part is the German weekday name, DateToStr of the day, the home name and
        // number; PadText brings it to width 62 before ": " and the away team.
        const QString left = german.toString(tag, QStringLiteral("dddd")) + QLatin1Char(' ') + DateToStr(tag)
            + QLatin1Char(' ') + qr1->text(QStringLiteral("HEIM_KURZNAME")) + QLatin1Char(' ')
            + NumberText(qr1->value(QStringLiteral("HEIM_MANNSCHAFTSNR")));
        lines << PadText(62, left, QLatin1Char(' ')) + QStringLiteral(": ") + qr1->text(QStringLiteral("GAST_KURZNAME"))
                + QLatin1Char(' ') + NumberText(qr1->value(QStringLiteral("GAST_MANNSCHAFTSNR")));
        ++counter;
        // A blank line follows each ANZAHLVEREINE / 2 matches: with 8 clubs, after every 4. With 0
        // or 1 clubs the target is 0, which the counter, at least 1 here, never equals, so no
        // blank lines appear.
        if (counter == qr1->value(QStringLiteral("ANZAHLVEREINE")).toInt() / 2) {
            lines << QString();
            counter = 0;
        }
    }
    // The list is left on its first row again.
    qr1->first();
    // Lines are written in CP1252; a failed write throws AppError with the file name.
    if (!WriteCp1252Lines(file, lines))
        throw AppError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(file));
    InfoMessage(QStringLiteral("fertig"));
}
