/*
 * Turns one season of the main database into a SQL load script for the website's database and
 * stores it. WebsiteExportLines starts with a DELETE of the season's key. It then runs each
 * procedure of WebsiteExportTables in list order for the season's id, and ExportDatasetAsInserts
 * writes one INSERT line per row, with each column's value format picked from its Firebird type
 * code. SaveWebsiteScript turns the lines into bytes once and writes them both to the program
 * folder and to the season's archive folder.
 */
#include "WebsiteExport.h"

#include "Connection.h"
#include "Errors.h"
#include "Query.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>

#include <cmath>

namespace {
const QString kScriptName = QStringLiteral("RWKWebseiteExport.sql");

// Firebird's codes of the column types (the null bit cleared).
enum FirebirdType {
    kVarying = 448,
    kText = 452,
    kDouble = 480,
    kFloat = 482,
    kLong = 496,
    kShort = 500,
    kTimestamp = 510,
    kBlob = 520,
    kTime = 560,
    kDate = 570,
    kInt64 = 580,
    kBoolean = 32764,
};

// The SQL name of a column's type; the first three letters choose its value format.
QString TypeName(const QSqlField &field)
{
    // Integer codes with a positive precision are named NUMERIC, for which FormatOf has no format,
    // so such a column ends the export.
    const bool scaled = field.precision() > 0;
    // Clearing the lowest bit folds a nullable column's code onto the plain one, so 449 and 448
    // both give VARCHAR.
    switch (field.typeID() & ~1) {
    case kVarying:
        return QStringLiteral("VARCHAR");
    case kText:
        return QStringLiteral("CHAR");
    case kDouble:
        return QStringLiteral("DOUBLE PRECISION");
    case kFloat:
        return QStringLiteral("FLOAT");
    case kLong:
        return scaled ? QStringLiteral("NUMERIC") : QStringLiteral("INTEGER");
    case kShort:
        return scaled ? QStringLiteral("NUMERIC") : QStringLiteral("SMALLINT");
    case kInt64:
        return scaled ? QStringLiteral("NUMERIC") : QStringLiteral("BIGINT");
    case kTimestamp:
        return QStringLiteral("TIMESTAMP");
    case kTime:
        return QStringLiteral("TIME");
    case kDate:
        return QStringLiteral("DATE");
    case kBlob:
        return QStringLiteral("BLOB");
    case kBoolean:
        return QStringLiteral("BOOLEAN");
    default:
        return QStringLiteral("TYP %1").arg(field.typeID() & ~1);
    }
}

using ValueFormat = QString (*)(const QVariant &);

// Only four heads have a format: INTEGER, VARCHAR and CHAR, DOUBLE PRECISION and DATE. SMALLINT,
// BIGINT, NUMERIC, FLOAT, TIMESTAMP, TIME, BLOB, BOOLEAN and "TYP n" give nullptr, e.g. "SMALLINT"
// → "SMA" → nullptr, which ExportDatasetAsInserts turns into an AppError.
ValueFormat FormatOf(const QString &typeName)
{
    const QString head = typeName.left(3);
    if (head == QLatin1String("INT"))
        return IntStr;
    if (head == QLatin1String("VAR") || head == QLatin1String("CHA"))
        return QuoteStr;
    if (head == QLatin1String("DOU"))
        return FloatStr;
    if (head == QLatin1String("DAT"))
        return DateStr;
    return nullptr;
}
} // namespace

QString WebsiteSeason::key() const
{
    // For sportjahr 5, wettkampfNr "1.10" and saisonId 7 the key is "5-1.10-7"; wettkampfNr goes
    // in as typed.
    return QStringLiteral("%1-%2-%3").arg(QString::number(sportjahr), wettkampfNr, QString::number(saisonId));
}

const QList<WebsiteExportTable> &WebsiteExportTables()
{
    // Built once on first call; this order is the order of the script's sections and of the step
    // numbers.
    static const QList<WebsiteExportTable> tables = {
        {QStringLiteral("EXPORT1_SAISONEN"), QStringLiteral("rwk_saisonen")},
        {QStringLiteral("EXPORT2_LIGEN"), QStringLiteral("rwk_ligen")},
        {QStringLiteral("EXPORT3_SCHUETZEBESTAVG"), QStringLiteral("rwk_schuetzebestavg")},
        {QStringLiteral("EXPORT4_PAARUNGEN"), QStringLiteral("rwk_paarungen")},
        {QStringLiteral("EXPORT5_PAARUNGSCHUETZEN"), QStringLiteral("rwk_paarungschuetzen")},
        {QStringLiteral("EXPORT6_MASCHAFTTBL"), QStringLiteral("rwk_mannschafttbl")},
        {QStringLiteral("EXPORT7_GRPSCHUETZEBESTAVG"), QStringLiteral("rwk_grpschuetzebestavg")},
        {QStringLiteral("EXPORT8_TERMINPLAN"), QStringLiteral("rwk_terminplan")},
        {QStringLiteral("EXPORT9_ALLEEINZELAVG"), QStringLiteral("rwk_alleeinzelavg")},
    };
    return tables;
}

QString QuoteStr(const QVariant &value)
{
    // NULL becomes the empty literal '' rather than SQL NULL; O'Neil becomes 'O''Neil'.
    const QString text = value.isNull() ? QString() : value.toString();
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '\'':
            out += QStringLiteral("''");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case 0:
            out += QStringLiteral("\\0");
            break;
        case 0x1a:
            out += QStringLiteral("\\Z");
            break;
        default:
            out += ch;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString IntStr(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("0") : QString::number(value.toLongLong());
}

QString FloatStr(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("0.00");
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A value that cannot be read as a double, or is infinite or NaN, gives "0" without decimals,
    // unlike the "0.00" of NULL.
    if (!ok || !std::isfinite(number))
        return QStringLiteral("0");
    QString text = QString::number(number, 'f', 2);
    // A small negative value such as -0.001 rounds to "-0.00"; it is written as "0.00" instead.
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

QString DateStr(const QVariant &value)
{
    const QDate date = value.isNull() ? QDate() : value.toDate();
    // A NULL and a value that does not convert to a valid date both give '1899-12-30'; the result
    // always carries its quotes.
    return QLatin1Char('\'') + (date.isValid() ? date : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy-MM-dd"))
           + QLatin1Char('\'');
}

void ExportDatasetAsInserts(Connection &connection, const WebsiteExportTable &table, int saisonId, QStringList &lines)
{
    // The procedure's name comes from the fixed table above, never from input.
    Query query(connection, QStringLiteral("SELECT * FROM %1(:SAISON_ID)").arg(table.procedure));
    query.setParam(QStringLiteral("SAISON_ID"), saisonId);
    query.open();
    const QSqlRecord record = query.record();
    QStringList columns;
    QList<ValueFormat> formats;
    // Column names and formats are settled once from the record before any row is read, so every
    // row uses the same column list and order.
    for (int i = 0; i < record.count(); ++i) {
        const QString type = TypeName(record.field(i));
        const ValueFormat format = FormatOf(type);
        // A value left out would shift every following value into the wrong column.
        if (!format)
            throw AppError(QStringLiteral("Feldtyp nicht spezifiziert %1 (Spalte %2 von %3)")
                               .arg(type, record.fieldName(i), table.procedure));
        columns << record.fieldName(i);
        formats << format;
    }
    // For table rwk_ligen with columns A and B the head is "INSERT INTO rwk_ligen (A,B) VALUES (",
    // and a row then gives e.g. "...VALUES ('x',3);".
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table.table, columns.join(QLatin1Char(',')));
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int i = 0; i < formats.size(); ++i)
            values << formats[i](query.value(i));
        lines << head + values.join(QLatin1Char(',')) + QStringLiteral(");");
    }
    // A selectable procedure fails while its rows are fetched; next() alone only stops.
    if (query.raw().lastError().isValid())
        ThrowDbError(query.raw().lastError());
    query.close();
}

QStringList WebsiteExportLines(Connection &connection, const WebsiteSeason &season,
                               const std::function<void(int step)> &step)
{
    QStringList lines;
    // The season's key, not its id, picks the rows to delete on the website, written as a quoted
    // string literal.
    lines << QStringLiteral("DELETE FROM rwk_saisonen WHERE SAISONID = %1;").arg(QuoteStr(season.key()));
    lines << QString();
    int n = 0;
    for (const WebsiteExportTable &table : WebsiteExportTables()) {
        // n counts from 1, so with the nine tables the callback sees 1 to 9, each time before that
        // table's query runs.
        if (step)
            step(++n);
        lines << QString();
        ExportDatasetAsInserts(connection, table, season.saisonId, lines);
    }
    return lines;
}

QByteArray WebsiteScriptBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        // Every line, the last included, ends with CR LF; an empty line in the list becomes a bare
        // CR LF.
        bytes += "\r\n";
    }
    return bytes;
}

QString WebsiteScriptPath()
{
    return ProgramFile(kScriptName);
}

QString WebsiteArchiveFolder(const WebsiteSeason &season)
{
    // The discipline number is typed data: it must not lead out of the archive.
    return ProgramFile(QStringLiteral("Archiv/RWKWebseiteExport")) + QLatin1Char('/') + SafeFileNamePart(season.key());
}

QString SaveWebsiteScript(const QStringList &lines, const WebsiteSeason &season)
{
    const QByteArray bytes = WebsiteScriptBytes(lines);
    const QString script = WebsiteScriptPath();
    // The program-folder script is written before the archive folder is made, so a later failure
    // throws but leaves that file in place.
    if (!WriteFileAtomic(script, bytes))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(script)));
    const QString folder = WebsiteArchiveFolder(season);
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)));
    // The archived path comes from UniqueFileName on the script name inside the season's folder,
    // and that path is what the caller gets back.
    const QString archived = UniqueFileName(folder + QLatin1Char('/') + kScriptName);
    if (!WriteFileAtomic(archived, bytes))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(archived)));
    return archived;
}

QString WebsiteLoadAddress(const QString &httpVisRoot)
{
    const QString address = httpVisRoot.trimmed() + QStringLiteral("dataload.twig.php");
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address that fails strict parsing, has a scheme other than http or https (in any letter
    // case) or has no host yields the empty string. Otherwise the address is returned as built,
    // not as QUrl would reformat it.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QString();
    return address;
}
