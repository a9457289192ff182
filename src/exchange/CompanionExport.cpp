/*
 * Produces a separate database file for one season: a template file is copied to the target,
 * opened on a connection of its own, filled from queries on the main connection, and then the
 * season is marked in the main database; the file can be packed into a zip beside it.
 * ReadCompanionSeason supplies the CompanionSeason whose ids drive the fill queries.
 * FillCompanionDatabase checks the main data first, then writes matches, passes, the season row,
 * access codes and settings in one companion transaction. BuildCompanionDatabase deletes the file
 * when any step after the copy throws.
 */
#include "CompanionExport.h"

#include "EmptyDatabase.h"
#include "Errors.h"
#include "Query.h"
#include "Transaction.h"
#include "Wexllib.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The characters CompanionDbFileName lets through FilterChars; blanks, dots and umlauts are not
// among them.
const QString kAllowedNameChars = QStringLiteral("-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");

QVariant NullInt()
{
    // A null that still carries the int type, so the parameter is bound as a typed null.
    return QVariant(QMetaType::fromType<int>());
}

// The companion keeps days as date-times.
QVariant AsDateTime(const QVariant &date)
{
    // A null or unreadable date stays null, typed as date-time; a valid one becomes that day at
    // 00:00.
    if (date.isNull() || !date.toDate().isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    return QDateTime(date.toDate(), QTime(0, 0));
}

// Access codes are typed as text but the companion reads them as numbers.
QVariant AccessCode(const QVariant &text)
{
    bool ok = false;
    // Surrounding blanks are ignored: " 4711 " gives 4711, while "47a1" or an empty text gives a
    // null int.
    const int code = text.toString().trimmed().toInt(&ok);
    return ok ? QVariant(code) : NullInt();
}

void Report(const CompanionProgress &progress, CompanionTable table, int count)
{
    // The callback may be empty; the count is the 1-based number of the row about to be written.
    if (progress)
        progress(table, count);
}

void CopyColumns(const Query &from, Query &to, const QStringList &columns)
{
    for (const QString &column : columns)
        to.setParam(column, from.value(column));
}

void FillMatches(Connection &main, Connection &companion, int saisonId, const CompanionProgress &progress)
{
    static const QStringList kColumns = {
        "DURCHGANGNR", "HEIM_MANNSCHAFT", "GAST_MANNSCHAFT", "HEIM_VEREINSNR", "GAST_VEREINSNR",
        "LIGA", "GRUPPE", "MAXRINGE", "HEIM_VEREIN_ID", "GAST_VEREIN_ID", "HEIM_MANNSCHAFT_ID",
        "GAST_MANNSCHAFT_ID", "WETTKAMPF_ID", "LIGAGRUPPE_ID", "LIGEN_ID", "MAXST", "MINST",
        "SCHEIBENTYP", "ZENTELWERTUNG"};
    // Every row EXPORTWETTKAEMPFE returns for the season becomes one WETTKAEMPFE row.
    Query matches(main, QStringLiteral("SELECT * FROM EXPORTWETTKAEMPFE(:SAISONID)"));
    matches.setParam(QStringLiteral("SAISONID"), saisonId);
    Query insert(companion, QStringLiteral(
        "INSERT INTO WETTKAEMPFE (DURCHGANGNR, WETTKAMPFTAG, HEIM_MANNSCHAFT, GAST_MANNSCHAFT, HEIM_VEREINSNR, "
        "GAST_VEREINSNR, LIGA, GRUPPE, MAXRINGE, HEIM_VEREIN_ID, GAST_VEREIN_ID, HEIM_MANNSCHAFT_ID, "
        "GAST_MANNSCHAFT_ID, WETTKAMPF_ID, LIGAGRUPPE_ID, LIGEN_ID, MAXST, MINST, SCHEIBENTYP, ZENTELWERTUNG) "
        "VALUES (:DURCHGANGNR, :WETTKAMPFTAG, :HEIM_MANNSCHAFT, :GAST_MANNSCHAFT, :HEIM_VEREINSNR, "
        ":GAST_VEREINSNR, :LIGA, :GRUPPE, :MAXRINGE, :HEIM_VEREIN_ID, :GAST_VEREIN_ID, :HEIM_MANNSCHAFT_ID, "
        ":GAST_MANNSCHAFT_ID, :WETTKAMPF_ID, :LIGAGRUPPE_ID, :LIGEN_ID, :MAXST, :MINST, :SCHEIBENTYP, "
        ":ZENTELWERTUNG)"));
    matches.open();
    int count = 0;
    while (matches.next()) {
        // Progress is reported before the insert, so a failing row has already been counted.
        Report(progress, CompanionTable::Wettkaempfe, ++count);
        CopyColumns(matches, insert, kColumns);
        // WETTKAMPFTAG stays out of kColumns because it needs the date-time conversion.
        insert.setParam(QStringLiteral("WETTKAMPFTAG"), AsDateTime(matches.value(QStringLiteral("WETTKAMPFTAG"))));
        insert.execute();
    }
}

void FillPasses(Connection &main, Connection &companion, int disziplinId, const CompanionProgress &progress)
{
    static const QStringList kColumns = {"PASSNR", "SCHUETZE", "VEREIN_ID", "VEREINSNR", "KURZNAME",
                                         "ZWEITVEREIN_ID", "ZWEITVEREINSNR", "ZWEITKURZNAME"};
    Query passes(main, QStringLiteral(
        "SELECT PASS_ID, PASSNR, SCHUETZE, VEREIN_ID, VEREINSNR, ZWEITVEREIN_ID, ZWEITVEREINSNR, KURZNAME, "
        "ZWEITKURZNAME, GEBURTSDATUM FROM EXPORTPAESSE (:disziplin_id)"));
    passes.setParam(QStringLiteral("disziplin_id"), disziplinId);
    Query insert(companion, QStringLiteral(
        "INSERT INTO PAESSE (PASSNR, SCHUETZE, VEREIN_ID, VEREINSNR, KURZNAME, ZWEITVEREIN_ID, ZWEITVEREINSNR, "
        "ZWEITKURZNAME, GEBURTSDATUM) VALUES (:PASSNR, :SCHUETZE, :VEREIN_ID, :VEREINSNR, :KURZNAME, "
        ":ZWEITVEREIN_ID, :ZWEITVEREINSNR, :ZWEITKURZNAME, :GEBURTSDATUM)"));
    passes.open();
    int count = 0;
    while (passes.next()) {
        Report(progress, CompanionTable::Paesse, ++count);
        CopyColumns(passes, insert, kColumns);
        insert.setParam(QStringLiteral("GEBURTSDATUM"), AsDateTime(passes.value(QStringLiteral("GEBURTSDATUM"))));
        insert.execute();
    }
}

void FillSeason(Connection &companion, const CompanionSeason &season, const CompanionProgress &progress)
{
    Report(progress, CompanionTable::Saison, 1);
    Query insert(companion, QStringLiteral("INSERT INTO SAISON (BEZEICHNUNG, SPORTJAHR, GAUNR, WETTKAMPFNR) "
                                           "VALUES (:BEZEICHNUNG, :SPORTJAHR, :GAUNR, :WETTKAMPFNR)"));
    insert.setParam(QStringLiteral("BEZEICHNUNG"), season.bezeichnung);
    insert.setParam(QStringLiteral("SPORTJAHR"), season.sportjahr);
    insert.setParam(QStringLiteral("GAUNR"), season.gaunr);
    insert.setParam(QStringLiteral("WETTKAMPFNR"), season.wettkampfnr);
    insert.execute();
}

void FillAccess(Connection &main, Connection &companion, int gauId, const CompanionProgress &progress)
{
    // Every club of the season's gau gets one ZUGANG row, its code converted by AccessCode.
    Query clubs(main, QStringLiteral("SELECT VEREIN_ID, VEREINSNR, OFFLINEMELDERPASSWORT FROM VEREINE WHERE GAU_ID = :GAU_ID"));
    clubs.setParam(QStringLiteral("GAU_ID"), gauId);
    Query insert(companion, QStringLiteral("INSERT INTO ZUGANG (VEREINSNR, PASSWORT) VALUES (:VEREINSNR, :PASSWORT)"));
    clubs.open();
    int count = 0;
    while (clubs.next()) {
        Report(progress, CompanionTable::Zugang, ++count);
        insert.setParam(QStringLiteral("VEREINSNR"), clubs.value(QStringLiteral("VEREINSNR")));
        insert.setParam(QStringLiteral("PASSWORT"), AccessCode(clubs.value(QStringLiteral("OFFLINEMELDERPASSWORT"))));
        insert.execute();
    }
}

// A copy that says why it failed (a full disk, say) and leaves no part of a copy behind; an
// existing target is never overwritten.
void CopyTemplate(const QString &templatePath, const QString &targetPath)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Datenbankvorlage %1 kann nicht gelesen werden: %2").arg(templatePath, source.errorString()));
    QFile target(targetPath);
    // NewOnly makes the open fail when the target exists, so an existing file is neither
    // overwritten nor removed; Unbuffered sends each write to the file at once, so its error shows
    // at that write.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw AppError(QStringLiteral("Die Datenbankvorlage kann nicht nach %1 kopiert werden: %2").arg(targetPath, target.errorString()));
    QString why;
    for (;;) {
        // Reads 1 << 20 bytes (1 MiB) at a time; an empty block ends the copy, and error() tells a
        // read failure from the end of the file.
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                why = source.errorString();
            break;
        }
        // A write that fits only in part says why only when the rest is written.
        for (qint64 done = 0; why.isEmpty() && done < block.size();) {
            const qint64 written = target.write(block.constData() + done, block.size() - done);
            if (written <= 0)
                why = target.errorString();
            done += written;
        }
        if (!why.isEmpty())
            break;
    }
    target.close();
    // Closing can still fail; that reason counts only when no earlier one was found.
    if (why.isEmpty() && target.error() != QFileDevice::NoError)
        why = target.errorString();
    if (!why.isEmpty()) {
        // The partial copy is removed before throwing, so nothing of it stays at the target.
        target.remove();
        throw AppError(QStringLiteral("Die Datenbankvorlage kann nicht nach %1 kopiert werden: %2").arg(targetPath, why));
    }
}

void WriteSettings(Connection &companion, const CompanionSettings &settings)
{
    // Only the row with EINSTELLUNGENID 1 is changed, and DATENVERSION is reset to 0 with the four
    // settings.
    Query update(companion, QStringLiteral(
        "UPDATE EINSTELLUNGEN SET DATENVERSION = 0, AUSWERTTYP = :AUSWERTTYP, GROSSTERRING = :GROSSTERRING, "
        "SCHUSSZAHLDURCHGANG1 = :SCHUSSZAHLDURCHGANG1, SCHUSSZAHLDURCHGANG2 = :SCHUSSZAHLDURCHGANG2 "
        "WHERE EINSTELLUNGENID = 1"));
    update.setParam(QStringLiteral("AUSWERTTYP"), settings.auswerttyp);
    update.setParam(QStringLiteral("GROSSTERRING"), settings.grossterRing);
    update.setParam(QStringLiteral("SCHUSSZAHLDURCHGANG1"), settings.schusszahl1);
    update.setParam(QStringLiteral("SCHUSSZAHLDURCHGANG2"), settings.schusszahl2);
    update.execute();
}
} // namespace

CompanionSeason ReadCompanionSeason(Connection &main, int saisonId)
{
    Query q(main, QStringLiteral(
        "SELECT S.SAISON_ID, S.DISZIPLIN_ID, S.GAU_ID, S.BEZEICHNUNG, S.SPORTJAHR, G.GAUNR, D.WETTKAMPFNR "
        "FROM SAISONEN S JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = S.DISZIPLIN_ID) "
        "JOIN GAUE G ON (G.GAU_ID = S.GAU_ID) WHERE S.SAISON_ID = :SAISON_ID"));
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    q.open();
    // The joins are inner joins, so a season whose discipline or gau row is missing is reported as
    // not existing too.
    if (!q.next())
        throw AppError(QStringLiteral("Die Saison %1 existiert nicht.").arg(saisonId));
    CompanionSeason s;
    s.saisonId = saisonId;
    s.disziplinId = q.value(QStringLiteral("DISZIPLIN_ID")).toInt();
    s.gauId = q.value(QStringLiteral("GAU_ID")).toInt();
    s.bezeichnung = q.value(QStringLiteral("BEZEICHNUNG")).toString();
    s.sportjahr = q.value(QStringLiteral("SPORTJAHR")).toInt();
    s.gaunr = q.value(QStringLiteral("GAUNR")).toInt();
    s.wettkampfnr = q.value(QStringLiteral("WETTKAMPFNR")).toString();
    return s;
}

QString ProposeCompanionDbName(const QString &bezeichnung, int sportjahr)
{
    const QString year = QString::number(sportjahr);
    // The year is added only when the name does not already contain it: with sportjahr 7, "Runde"
    // becomes "Runde7" and "Runde 7" stays.
    return bezeichnung.contains(year) ? bezeichnung : bezeichnung + year;
}

QString CompanionDbFileName(const QString &entered)
{
    const QString name = FilterChars(entered, kAllowedNameChars);
    // When every character is filtered out the result is empty rather than a bare ".FDB".
    return name.isEmpty() ? QString() : name + QStringLiteral(".FDB");
}

QString CompanionTemplatePath()
{
    return ProgramFile(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB"));
}

QString CompanionTargetFolder()
{
    return ProgramFile(QStringLiteral("Vandrello/Ziel"));
}

void CreateCompanionTemplate(const ConnectionParams &params, const ScriptCallbacks &callbacks)
{
    // The ":/" path reads the script from the program's Qt resources; it is passed on as the
    // single script OFFLINEMELDER.sql.
    QFile file(QStringLiteral(":/vandrello/OFFLINEMELDER.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Das Script der Vandrello-Datenbank fehlt im Programm."));
    CreateDatabaseFromScripts(params, {{QStringLiteral("OFFLINEMELDER.sql"), QString::fromUtf8(file.readAll())}}, callbacks);
}

void CheckSecondClubsUnique(Connection &main, int disziplinId)
{
    // Groups the discipline's ZWEITVEREINE rows by pass and takes the lowest PASSNR with more than
    // one; the inner joins leave out rows whose pass or either club is missing.
    Query q(main, QStringLiteral(
        "SELECT FIRST 1 P.PASSNR FROM ZWEITVEREINE Z "
        "JOIN PASS P ON (P.PASS_ID = Z.PASS_ID) JOIN VEREINE V ON (V.VEREIN_ID = P.VEREIN_ID) "
        "JOIN VEREINE V2 ON (V2.VEREIN_ID = Z.VEREIN_ID) "
        "WHERE Z.DISZIPLIN_ID = :DISZIPLIN_ID GROUP BY Z.PASS_ID, P.PASSNR HAVING COUNT(*) > 1 ORDER BY P.PASSNR"));
    q.setParam(QStringLiteral("DISZIPLIN_ID"), disziplinId);
    q.open();
    if (q.next())
        throw AppError(QStringLiteral("Der Pass %1 hat in der Disziplin der Saison mehr als einen Zweitverein.\r\n"
                                      "Bitte die Zweitvereine bereinigen und den Export wiederholen.")
                           .arg(q.value(0).toString()));
}

void FillCompanionDatabase(Connection &main, Connection &companion, const CompanionSeason &season,
                           const CompanionSettings &settings, const CompanionProgress &progress)
{
    // Runs before the companion transaction starts, so a failed check writes nothing to the
    // companion file.
    CheckSecondClubsUnique(main, season.disziplinId);
    // Every fill below runs in this transaction; an exception from any of them leaves the scope
    // uncommitted, and the destructor rolls all of it back.
    Transaction transaction(companion);
    FillMatches(main, companion, season.saisonId, progress);
    FillPasses(main, companion, season.disziplinId, progress);
    FillSeason(companion, season, progress);
    FillAccess(main, companion, season.gauId, progress);
    WriteSettings(companion, settings);
    transaction.commit();
}

void MarkCompanionExported(Connection &main, int saisonId)
{
    // A transaction of its own: a mark whose commit fails is rolled back and reported, and the
    // file is neither kept nor uploaded for a season the database did not mark.
    Transaction transaction(main);
    Query update(main, QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J' WHERE SAISON_ID = :SAISON_ID"));
    update.setParam(QStringLiteral("SAISON_ID"), saisonId);
    update.execute();
    transaction.commit();
}

void BuildCompanionDatabase(Connection &main, const QString &templatePath, const QString &targetPath,
                            ConnectionParams companionParams, const CompanionSeason &season,
                            const CompanionSettings &settings, const std::function<void()> &connected,
                            const CompanionProgress &progress)
{
    // A copy failure throws before the try block, so the removal below does not apply;
    // CopyTemplate cleans up by itself and leaves an existing file untouched.
    CopyTemplate(templatePath, targetPath);
    // A copy keeps the template's read-only mark; the database must be writable.
    QFile::setPermissions(targetPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // The Connection is local to the try block, so it is destroyed before the handler removes the
    // file.
    try {
        // companionParams is taken by value, so pointing it at the new file leaves the caller's
        // settings unchanged.
        companionParams.path = targetPath;
        Connection companion;
        companion.open(companionParams);
        // Called once the file is open and before any row is written.
        if (connected)
            connected();
        FillCompanionDatabase(main, companion, season, settings, progress);
        // The companion is closed before the mark; a failing mark still removes the file through
        // the handler below.
        companion.close();
        MarkCompanionExported(main, season.saisonId);
    } catch (...) {
        // A half-filled file must not pass for a companion database.
        QFile::remove(targetPath);
        throw;
    }
}

QString CompanionArchivePath(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    // The archive sits beside the database with only the last suffix replaced: "LIGA.FDB" gives
    // "LIGA.zip", "A.B.FDB" gives "A.B.zip".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".zip"));
}

QString PackCompanionDatabase(const QString &databasePath)
{
    const QString archive = CompanionArchivePath(databasePath);
    QFile::remove(archive);
    ZipWriteOptions options;
    options.compressionLevel = 9;
    // One entry, named by the database's file name without its folders, at compression level 9;
    // the archive's path is returned.
    WriteZip(archive, {{databasePath, QFileInfo(databasePath).fileName()}}, options);
    return archive;
}
