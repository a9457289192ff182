#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Connection;

// The season as the website knows it: SPORTJAHR-WETTKAMPFNR-SAISON_ID.
struct WebsiteSeason {
    int saisonId = 0;
    int sportjahr = 0;
    QString wettkampfNr;

    QString key() const;
};

// One procedure of the main database and the website table its rows go to.
struct WebsiteExportTable {
    QString procedure;
    QString table;
};

// The nine sections of the load script, in their order.
const QList<WebsiteExportTable> &WebsiteExportTables();

// Values as the website's database (MySQL family) reads them; NULL becomes the type's zero.
// Texts are string literals with quotes doubled and backslashes, CR, LF, NUL and Ctrl-Z escaped,
// so every value stays on its statement's line and arrives unchanged.
QString QuoteStr(const QVariant &value);
QString IntStr(const QVariant &value);
// Exactly two decimals with a decimal point; "0" for a value that is no number.
QString FloatStr(const QVariant &value);
// 'yyyy-mm-dd'; '1899-12-30' for a missing date.
QString DateStr(const QVariant &value);

// Runs the procedure for the season and appends one INSERT line per row. A column of a type
// without a value format ends the export with an AppError; a database error with a DbError.
void ExportDatasetAsInserts(Connection &connection, const WebsiteExportTable &table, int saisonId,
                            QStringList &lines);

// The whole script: the DELETE of the season, an empty line, then per table an empty line and
// its INSERT lines. step(n) is called before table n (1 to 9) is read.
QStringList WebsiteExportLines(Connection &connection, const WebsiteSeason &season,
                               const std::function<void(int step)> &step = {});

// UTF-8 without byte-order mark, every line ended by CR LF.
QByteArray WebsiteScriptBytes(const QStringList &lines);

// "RWKWebseiteExport.sql" in the program folder.
QString WebsiteScriptPath();
// The season's archive folder below "Archiv/RWKWebseiteExport" of the program folder.
QString WebsiteArchiveFolder(const WebsiteSeason &season);

// Writes the script and a numbered copy into the season's archive folder (created first); gives
// the archived copy's path. Throws AppError when a file cannot be written.
QString SaveWebsiteScript(const QStringList &lines, const WebsiteSeason &season);

// HTTPVisRoot + "dataload.twig.php"; empty unless that is an http or https address.
QString WebsiteLoadAddress(const QString &httpVisRoot);
