/*
 * Builds the week's result tables and the text result list on the data module's named report
 * queries. WocheVon turns a match day into a date range, and PrepareKurzform or PrepareLangform
 * puts the season and that range on each query and opens them. RunTable wraps one preparation and
 * its output in a read transaction, then closes the queries through CloseKurzform or
 * CloseLangform. ErgebnislisteLines nests the group, pairing, table and single-result queries into
 * fixed-width lines. The data module's ReportFormular is shared state: the prepare functions set
 * it and CloseAll resets it to 0.
 */
#include "Ergebnistabellen.h"

#include "DM0.h"
#include "Errors.h"
#include "ReportFormular.h"
#include "TextFiles.h"
#include "Transaction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QFileInfo>

#include <optional>

namespace Ergebnistabellen {

namespace {

// Reads a column from the current row of the data module's active-season query.
QVariant Saison(TdmH &dm, const char *column)
{
    return dm.qrAktiveSaison->value(QString::fromLatin1(column));
}

EditableQuery *Q(TdmH &dm, const char *name)
{
    return dm.requireReportQuery(QString::fromLatin1(name));
}

// All table queries take these three parameter names, so one helper serves the short and the long
// form alike.
void SetRange(EditableQuery *q, int saison, const Woche &woche)
{
    q->setParam(QStringLiteral("SAISON_ID"), saison);
    q->setParam(QStringLiteral("vonwettkampftag"), woche.von);
    q->setParam(QStringLiteral("biswettkampftag"), woche.bis);
}

void OpenOnFirst(EditableQuery *q)
{
    q->open();
    q->first();
}

// ReportFormular is reset before the loop. A name with no registered query, or with a registered
// entry that has no query, is skipped and does not stop the others from closing.
void CloseAll(TdmH &dm, std::initializer_list<const char *> names)
{
    dm.ReportFormular = 0;
    for (const char *name : names)
        if (ReportQueryInfo *info = dm.reportQuery(QString::fromLatin1(name)); info && info->query)
            info->query->close();
}

QString Text(EditableQuery *q, const char *column)
{
    return VariantText(q->value(QString::fromLatin1(column)));
}

// Pads to width with blanks on the right, so the text is left-aligned in its column.
QString Left(int width, const QString &text)
{
    return PadText(width, text, QLatin1Char(' '));
}

// A negative width pads on the left. The title's PadText(-2, "3", '0') giving "03" shows the same
// behaviour, so here the text is right-aligned in its column.
QString Right(int width, const QString &text)
{
    return PadText(-width, text, QLatin1Char(' '));
}

// Walks every row of an open query.
template<typename F>
void EachRow(EditableQuery *q, F &&row)
{
    // Every row is fetched before rowCount is read. Each row is then made current in turn, so the
    // callback reads that row's values through value() and gets the zero-based index for
    // numbering.
    q->fetchAll();
    for (int r = 0; r < q->rowCount(); ++r) {
        q->setCurrentRow(r);
        row(r);
    }
}

void readErgebnisliste(QStringList &lines, EditableQuery *gruppen, EditableQuery *paarungen, EditableQuery *tabelle,
                       EditableQuery *einzel)
{
    gruppen->open();
    EachRow(gruppen, [&](int) {
        // A group's block starts with its league line and a round line, for example "3. Durchgang
        // vom …", followed by blank lines.
        lines << QString() << QStringLiteral("Liga: ") + Text(gruppen, "LIGA") << QString()
              << Text(gruppen, "DURCHGANGNR") + QStringLiteral(". Durchgang vom ") + Text(gruppen, "WETTKAMPFTAG")
              << QString() << QString() << QString();
        // The group row's change set the pairings' and the table's group and round.
        paarungen->open();
        EachRow(paarungen, [&](int) {
            // A pairing line has the home team padded to 41, a colon, the guest team padded to 41,
            // and both ring totals right-aligned in 7 columns with a colon between them.
            lines << Left(41, Text(paarungen, "HEIM_MANNSCHAFT")) + QLatin1Char(':') + Left(41, Text(paarungen, "GAST_MANNSCHAFT"))
                    + Right(7, Text(paarungen, "HEIM_RINGE")) + QLatin1Char(':') + Right(7, Text(paarungen, "GAST_RINGE"));
        });
        lines << QString();
        tabelle->open();
        EachRow(tabelle, [&](int r) {
            // The rank is r + 1, so the first row prints as "1. ". The literal "0 " always sits
            // between the team name and its points.
            lines << QString::number(r + 1) + QStringLiteral(". ") + Left(41, Text(tabelle, "MANNSCHAFT")) + QStringLiteral("0 ")
                    + Right(4, Text(tabelle, "PUNKTE")) + QLatin1Char(':') + Left(4, Text(tabelle, "MINUSPUNKTE"))
                    + Right(6, Text(tabelle, "RINGE"));
        });
        lines << QString();
        // The single results get the group row's round, league and group here. Their week
        // parameters must already be set, as PrepareLangform does.
        einzel->setParam(QStringLiteral("durchgang"), gruppen->value(QStringLiteral("DURCHGANGNR")));
        einzel->setParam(QStringLiteral("ligen_id"), gruppen->value(QStringLiteral("LIGEN_ID")));
        einzel->setParam(QStringLiteral("ligagruppe_id"), gruppen->value(QStringLiteral("LIGAGRUPPE_ID")));
        einzel->open();
        EachRow(einzel, [&](int r) {
            // The rank is right-aligned in 2 columns, so rank 3 prints as " 3. " and rank 12 as
            // "12. ".
            lines << Right(2, QString::number(r + 1)) + QStringLiteral(". ") + Left(30, Text(einzel, "SCHUETZE"))
                    + Left(41, Text(einzel, "VEREIN")) + Left(5, Text(einzel, "RINGE")) + QStringLiteral(" Ringe");
        });
        lines << QString() << QString();
    });
}

} // namespace

Woche WocheVon(const QDate &wettkampftag)
{
    return {WeekStartDate(wettkampftag), WeekEndDate(true, wettkampftag)};
}

QString BuildErgebnistabelleTitle(int durchgangNr, const QString &ftpDisziplin, const QDate &sonntag)
{
    // Round 0 gives "00" and round 12 gives "12". The date is the Sunday passed in, formatted by
    // DateToStr.
    return PadText(-2, QString::number(durchgangNr), QLatin1Char('0')) + QStringLiteral(". RWK-") + ftpDisziplin
        + QStringLiteral(" vom ") + DateToStr(sonntag);
}

QString PublishedBaseName(const QString &title, bool kurzform, const QString &zusatz)
{
    // With an empty addition the name ends with a blank, as in "… (Kf) ". With "korrigiert" it
    // ends "… (Kf) korrigiert".
    return title + (kurzform ? QStringLiteral(" (Kf) ") : QStringLiteral(" (Lf) ")) + zusatz;
}

QStringList UploadFolders(bool kurzform, const QString &ergebnisseFtpRoot, int sportjahr, const QString &ftpDisziplin)
{
    // The root is the start folder, entered as it stands (a ".." in it is refused there).
    QStringList folders;
    // The short form goes straight below a root of its own; "rwk" stands for the server's top.
    if (!kurzform || ergebnisseFtpRoot.isEmpty() || ergebnisseFtpRoot == QLatin1String("/"))
        folders << QStringLiteral("rwk");
    // Names from data are entered as single folder names, never as paths.
    folders << QString::number(sportjahr - 1) << SafeFileNamePart(ftpDisziplin)
            << (kurzform ? QStringLiteral("Kurzform") : QStringLiteral("Langform"));
    // Root "/ergebnisse", sport year 2025, short form: the list holds "2024", the safe form of the
    // discipline and "Kurzform". The long form puts "rwk" in front of the same folders and uses
    // "Langform".
    return folders;
}

void PrepareKurzform(TdmH &dm, const Woche &woche)
{
    const int saison = dm.ActiveSaisonID();
    EditableQuery *t1 = Q(dm, "qrErgebnistabelle1");
    EditableQuery *t1a = Q(dm, "qrErgebnistabelle1a");
    EditableQuery *t1b = Q(dm, "qrErgebnistabelle1b");
    EditableQuery *t1c = Q(dm, "qrErgebnistabelle1c");
    EditableQuery *t1d = Q(dm, "qrErgebnistabelle1d");
    // Every parameter is set before any query opens, so each query opens with the active season
    // and the same week.
    for (EditableQuery *q : {t1, t1a, t1b, t1c, t1d})
        SetRange(q, saison, woche);
    // 1c and 1d are the same kind of list with the season's first and second pair of ring limits.
    t1c->setParam(QStringLiteral("abRinge"), Saison(dm, "ERGEBNIS1ABRINGE"));
    t1c->setParam(QStringLiteral("ligamaxringe"), Saison(dm, "ERGEBNIS1MAXRINGE"));
    t1d->setParam(QStringLiteral("abRinge"), Saison(dm, "ERGEBNIS2ABRINGE"));
    t1d->setParam(QStringLiteral("ligamaxringe"), Saison(dm, "ERGEBNIS2MAXRINGE"));
    for (EditableQuery *q : {t1, t1a, t1b, t1c, t1d})
        OpenOnFirst(q);
    // The report marker is set only after all five queries are open.
    dm.ReportFormular = rfErgebnistabelle1;
}

void PrepareLangform(TdmH &dm, const Woche &woche, bool open)
{
    EditableQuery *t2c = Q(dm, "qrErgebnistabelle2c");
    EditableQuery *h = Q(dm, "qrEinzelergebnis2H");
    EditableQuery *g = Q(dm, "qrEinzelergebnis2G");
    EditableQuery *t1b = Q(dm, "qrErgebnistabelle1b");
    EditableQuery *t1a = Q(dm, "qrErgebnistabelle1a");
    EditableQuery *t1 = Q(dm, "qrErgebnistabelle1");
    const int saison = dm.ActiveSaisonID();
    // The week is set on these six queries even when open is false. ErgebnislisteExport relies on
    // this: it calls with mode 10, and ErgebnislisteLines then opens these queries with the week
    // already in place.
    for (EditableQuery *q : {t1, t1a, h, g, t1b, t2c})
        SetRange(q, saison, woche);
    // Without open, neither the report marker nor the query state changes.
    if (!open)
        return;
    dm.ReportFormular = rfErgebnistabelle2;
    for (EditableQuery *q : {t2c, h, g, t1b, t1a, t1})
        OpenOnFirst(q);
}

void CloseKurzform(TdmH &dm)
{
    CloseAll(dm, {"qrErgebnistabelle1", "qrErgebnistabelle1a", "qrErgebnistabelle1b", "qrErgebnistabelle1c",
                  "qrErgebnistabelle1d"});
}

void CloseLangform(TdmH &dm)
{
    CloseAll(dm, {"qrErgebnistabelle2c", "qrEinzelergebnis2H", "qrEinzelergebnis2G", "qrErgebnistabelle1b",
                  "qrErgebnistabelle1a", "qrErgebnistabelle1"});
}

bool RunTable(TdmH &dm, bool kurzform, const std::function<bool()> &run)
{
    // A transaction is started only when the connection has none. Inside a caller's transaction
    // the reads join it and the caller decides when it ends.
    std::optional<Transaction> reading;
    if (!dm.coTNLX.inTransaction())
        reading.emplace(dm.coTNLX);
    const auto close = [&dm, kurzform] { kurzform ? CloseKurzform(dm) : CloseLangform(dm); };
    bool result = false;
    try {
        result = run();
    } catch (...) {
        // On an error the queries are closed, the exception goes on, and commit is skipped.
        close();
        throw;
    }
    close();
    // Commits only the transaction this call started.
    if (reading)
        reading->commit();
    return result;
}

QString ErgebnislisteFileName(int sportjahr)
{
    // Sport year 2000 gives "Ergebnisliste 1999_2000.txt".
    return QStringLiteral("Ergebnisliste %1_%2.txt").arg(sportjahr - 1).arg(sportjahr);
}

QStringList WriteErgebnislisteHeader(const QString &templatePath, const QString &bezeichnung)
{
    QStringList lines;
    // A path that is not a file is refused before any read. A failed read is refused too, and both
    // cases throw the same AppError.
    if (!QFileInfo(templatePath).isFile() || !ReadCp1252Lines(templatePath, lines))
        throw AppError(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(templatePath));
    const QString placeholder = QStringLiteral("[Bezeichnung]");
    for (QString &line : lines)
        if (const int at = line.indexOf(placeholder); at >= 0)
            line.replace(at, placeholder.size(), bezeichnung);
    return lines;
}

QStringList ErgebnislisteLines(TdmH &dm)
{
    EditableQuery *gruppen = Q(dm, "qrErgebnistabelle1");
    EditableQuery *paarungen = Q(dm, "qrErgebnistabelle1a");
    EditableQuery *tabelle = Q(dm, "qrErgebnistabelle1b");
    EditableQuery *einzel = Q(dm, "qrErgebnistabelle2c");
    QStringList lines;
    // The long-form close covers all four of these queries, so they are closed after the walk and
    // after an error. Their parameters stay set.
    RunTable(dm, false, [&] {
        readErgebnisliste(lines, gruppen, paarungen, tabelle, einzel);
        return true;
    });
    return lines;
}

} // namespace Ergebnistabellen
