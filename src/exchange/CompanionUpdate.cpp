/*
 * Turns the main database's passes for one discipline into a numbered text update for the
 * companion program and packs it into an archive. CompanionUpdateLines queries the passes and the
 * round-1 regular shooters and formats each row as a semicolon-separated line through the three
 * field helpers. WriteCompanionUpdate writes those lines to "DAT.<n>.upd", zips that file into
 * "DAT.<n>.zip" and deletes the text file. The number n comes from NextUpdateNumberFromPage, which
 * reads the listing page that FetchNextUpdateNumber downloads from the URL CompanionUpdateListUrl
 * builds.
 */
#include "CompanionUpdate.h"

#include "Errors.h"
#include "HttpClient.h"
#include "Query.h"
#include "TextFiles.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <climits>

namespace {
// A name field must stay one field on one line.
QString NameField(const QVariant &value)
{
    // Null gives an empty field. Semicolons are dropped because they separate the fields, and line
    // breaks become spaces: "Meier;\r\nHans" ends up as "Meier  Hans".
    QString text = value.isNull() ? QString() : value.toString();
    text.remove(QLatin1Char(';'));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString IntField(const QVariant &value)
{
    // Null gives an empty field; any other value gives its whole number in decimal.
    return value.isNull() ? QString() : QString::number(value.toLongLong());
}

QString DateField(const QVariant &value)
{
    // A null or invalid date gives an empty field instead of malformed text.
    return value.isNull() || !value.toDate().isValid() ? QString() : DateToStr(value.toDate());
}
} // namespace

QString CompanionUpdateFileName(int number)
{
    return QStringLiteral("DAT.%1.upd").arg(number);
}

QString CompanionUpdateArchiveName(int number)
{
    return QStringLiteral("DAT.%1.zip").arg(number);
}

QString CompanionUpdateListUrl(const QString &dataHttpRoot, const QString &wettkampfnr, int sportjahr)
{
    // Only the discipline number is percent-encoded. The "/" before the year is added unencoded,
    // so the server receives the single query value "<number>/<year>".
    return dataHttpRoot + QStringLiteral("getalldat.php?pfad=")
           + QString::fromLatin1(QUrl::toPercentEncoding(wettkampfnr)) + QLatin1Char('/') + QString::number(sportjahr);
}

int NextUpdateNumberFromPage(const QString &page)
{
    // Group 1 captures "fl", and \1 requires the same name in the closing tag. The lazy ".*?"
    // stops at the first "</fl>", and "." does not cross line breaks, so an element split over two
    // lines is not matched. captured(0) includes the tags: "<fl>DAT.7.zip</fl>" splits on "." into
    // "<fl>DAT", "7" and "zip</fl>", and fields[1] gives 7.
    static const QRegularExpression element(QStringLiteral("<(fl)[^>]*>(.*?)</\\1>"));
    // Starting at -1 makes a page without any element yield 0 as the next number.
    qint64 highest = -1;
    QRegularExpressionMatchIterator it = element.globalMatch(page);
    while (it.hasNext()) {
        TFields fields;
        SplitFields(it.next().captured(0), fields, QLatin1Char('.'));
        highest = std::max<qint64>(highest, SafeStrToInt(fields[1]));
    }
    // highest is 64-bit, so this comparison cannot overflow. At INT_MAX, adding 1 would not fit
    // the int result.
    if (highest >= INT_MAX)
        throw AppError(QStringLiteral("Auf dem Server liegt bereits das Update %1; eine weitere Nummer gibt es nicht.").arg(highest));
    return int(highest + 1);
}

int FetchNextUpdateNumber(const QString &url, const TransferEvents &events)
{
    return NextUpdateNumberFromPage(HttpGetText(url, events));
}

QStringList CompanionUpdateLines(Connection &main, int disziplinId)
{
    QStringList lines;
    // Sorted so that two runs over the same data write the same file.
    Query passes(main, QStringLiteral(
        "SELECT PASS_ID, PASSNR, SCHUETZE, VEREIN_ID, VEREINSNR, ZWEITVEREIN_ID, ZWEITVEREINSNR, KURZNAME, "
        "ZWEITKURZNAME, GEBURTSDATUM FROM EXPORTPAESSE (:disziplin_id) ORDER BY PASSNR, PASS_ID"));
    // Binds the discipline into the selectable procedure. Each row it returns becomes one line of
    // nine fields.
    passes.setParam(QStringLiteral("disziplin_id"), disziplinId);
    passes.open();
    while (passes.next()) {
        // Field order: pass number, shooter, club id, club number, short name, second club id,
        // second club number, second short name, birth date.
        lines << QStringList{IntField(passes.value(QStringLiteral("PASSNR"))),
                             NameField(passes.value(QStringLiteral("SCHUETZE"))),
                             IntField(passes.value(QStringLiteral("VEREIN_ID"))),
                             IntField(passes.value(QStringLiteral("VEREINSNR"))),
                             NameField(passes.value(QStringLiteral("KURZNAME"))),
                             IntField(passes.value(QStringLiteral("ZWEITVEREIN_ID"))),
                             IntField(passes.value(QStringLiteral("ZWEITVEREINSNR"))),
                             NameField(passes.value(QStringLiteral("ZWEITKURZNAME"))),
                             DateField(passes.value(QStringLiteral("GEBURTSDATUM")))}
                     .join(QLatin1Char(';'));
    }

    // The section marker separates the pass lines from the team;pass-number lines.
    lines << QStringLiteral("[Stammschuetzen]");
    Query regulars(main, QStringLiteral(
        "SELECT E.HEIM_MANNSCHAFT_ID AS MANNSCHAFT_ID, P.PASSNR FROM ERGEBNISMELDUNG E "
        "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
        "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
        "JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
        "WHERE W.DURCHGANGNR = 1 AND E.ST = 'J' AND E.GAST_MANNSCHAFT_ID IS NULL "
        "UNION "
        "SELECT E.GAST_MANNSCHAFT_ID AS MANNSCHAFT_ID, P.PASSNR FROM ERGEBNISMELDUNG E "
        "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
        "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
        "JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
        "WHERE W.DURCHGANGNR = 1 AND E.ST = 'J' AND E.HEIM_MANNSCHAFT_ID IS NULL "
        "ORDER BY 1, 2"));
    // Each half of the UNION reads one side of the reports, home or guest. The UNION also drops a
    // team and pass-number pair that occurs more than once.
    regulars.open();
    while (regulars.next())
        lines << IntField(regulars.value(QStringLiteral("MANNSCHAFT_ID"))) + QLatin1Char(';')
                     + IntField(regulars.value(QStringLiteral("PASSNR")));
    return lines;
}

QString WriteCompanionUpdate(Connection &main, int disziplinId, int number, const QString &folder)
{
    const QDir dir(folder);
    const QString updatePath = dir.filePath(CompanionUpdateFileName(number));
    const QString archivePath = dir.filePath(CompanionUpdateArchiveName(number));
    const QStringList lines = CompanionUpdateLines(main, disziplinId);
    // When writing fails, nothing is packed.
    if (!WriteCp1252Lines(updatePath, lines))
        throw AppError(QStringLiteral("Die Update-Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(updatePath)));
    ZipWriteOptions options;
    options.compressionLevel = 9;
    try {
        // The archive entry carries the bare file name, not the folder path.
        WriteZip(archivePath, {{updatePath, CompanionUpdateFileName(number)}}, options);
    } catch (...) {
        QFile::remove(updatePath);
        throw;
    }
    // After success only the archive is left in the folder.
    QFile::remove(updatePath);
    return archivePath;
}

QStringList CompanionUpdateFolders(const QString &dataFtpRoot, const QString &wettkampfnr, int sportjahr)
{
    // Returns two separate folder levels, the root joined with the discipline number and then the
    // year, not one combined path.
    return {dataFtpRoot + wettkampfnr, QString::number(sportjahr)};
}
