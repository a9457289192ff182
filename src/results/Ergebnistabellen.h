#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TdmH;

// The week's result tables (short and long form), their published names and upload folders,
// and the fixed-width result list for newspapers. No widgets: the result-entry window
// parameterises the data module's result-table queries through these and prints them.
namespace Ergebnistabellen {

// Monday to Sunday of the match day's ISO week.
struct Woche {
    QDate von;
    QDate bis;
};
Woche WocheVon(const QDate &wettkampftag);

// "03. RWK-LG vom 17.11.2024": the round with two digits, the season's FTP discipline and the
// week's Sunday.
QString BuildErgebnistabelleTitle(int durchgangNr, const QString &ftpDisziplin, const QDate &sonntag);

// The PDF's base name without folder: title, " (Kf) " or " (Lf) ", the typed addition.
QString PublishedBaseName(const QString &title, bool kurzform, const QString &zusatz);

// The folders below the start folder (the results root) the table is uploaded into, each a
// single safe name.
QStringList UploadFolders(bool kurzform, const QString &ergebnisseFtpRoot, int sportjahr, const QString &ftpDisziplin);

// Sets the short form's parameters for the active season and the week, opens its five queries
// on their first rows and marks the data module as preparing report 13.
void PrepareKurzform(TdmH &dm, const Woche &woche);
// Sets the long form's parameters; with open, marks report 20 and opens its six queries, the
// masters last, so that the details follow them. The best-single-result lists stay untouched.
void PrepareLangform(TdmH &dm, const Woche &woche, bool open);
// Ends a table: no report is prepared any more and the table's queries are closed (their
// parameters stay).
void CloseKurzform(TdmH &dm);
void CloseLangform(TdmH &dm);
// Runs one table's preparation and output in one read transaction (a query of its own per
// group and team would start and end a transaction each) and closes the table's queries
// afterwards, also after an error. Inside a running transaction it reads in that one.
bool RunTable(TdmH &dm, bool kurzform, const std::function<bool()> &run);

// "Ergebnisliste 2024_2025.txt" for sport year 2025.
QString ErgebnislisteFileName(int sportjahr);
// The header template's lines, the first "[Bezeichnung]" of each line replaced by the season's
// name. Throws AppError when the template cannot be read.
QStringList WriteErgebnislisteHeader(const QString &templatePath, const QString &bezeichnung);
// The result list's lines after the header, one block per group row of the week whose long-form
// parameters are set; the queries it opens are closed again.
QStringList ErgebnislisteLines(TdmH &dm);

} // namespace Ergebnistabellen
