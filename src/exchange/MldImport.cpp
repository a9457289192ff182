#include "MldImport.h"

#include "Connection.h"
#include "Errors.h"
#include "ProgramEnd.h"
#include "Query.h"
#include "RtfFiles.h"
#include "SchemaIndexes.h"
#include "Wexllib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>

#include <exception>

const QString MldImport::kProgressCaption = QStringLiteral("Importiere mld Dateien. Bitte warten...");

namespace {

// The database's own words for a protocol line: one line, without the German lead-in.
QString ErrorReason(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    const QString text = db && !db->driverText().isEmpty() ? db->driverText() : ExceptionText(e);
    return text.simplified();
}

// A rollback after a failure must not hide the failure.
void RollbackQuietly(Connection &connection)
{
    try {
        connection.rollback();
    } catch (const std::exception &) {
    }
}

} // namespace

MldImport::~MldImport() = default;

MldImport::MldImport(Connection &connection, const QString &importRoot)
    : m_connection(connection)
    , m_importRoot(importRoot)
    , m_statements(connection)
{
    if (!m_importRoot.endsWith(QLatin1Char('/')))
        m_importRoot += QLatin1Char('/');
}

QString MldImport::ImportRoot()
{
    return ExeDir() + QStringLiteral("/OfflineImport/");
}

QString MldImport::SeasonFolderName(const QString &bezeichnung, const QVariant &sportjahr)
{
    return AlphaNumOnly(bezeichnung) + QString::number(sportjahr.toInt());
}

QStringList MldImport::protocolTexts() const
{
    QStringList texts;
    for (const RtfLine &line : m_protocol)
        texts.append(line.text);
    return texts;
}

QString MldImport::protocolFile() const
{
    return m_importRoot + QStringLiteral("Importfehler.rtf");
}

void MldImport::WriteError(const QString &text)
{
    m_protocol.append(RtfLine{text});
}

void MldImport::SaveProtocol() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    if (!SaveRtfFile(protocolFile(), m_protocol, font))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(protocolFile()));
}

// ---------------------------------------------------------------- the run

int MldImport::ImportRun(const std::function<int()> &afterImport)
{
    clearProtocol();
    int files = 0;
    std::exception_ptr failure;
    try {
        struct Season {
            QString bezeichnung;
            QVariant sportjahr;
        };
        // Read first: the files' transactions must not run under an open cursor.
        QList<Season> seasons;
        Query q(m_connection, QStringLiteral("SELECT SAISON_ID, BEZEICHNUNG, SPORTJAHR FROM SAISONEN"));
        q.open();
        while (q.next())
            seasons.append({q.value(1).toString(), q.value(2)});
        q.close();
        for (const Season &season : seasons) {
            if (ProgramEnding())
                break;
            const QString folder = m_importRoot + SeasonFolderName(season.bezeichnung, season.sportjahr);
            if (QFileInfo(folder).isDir())
                files += ImportMLDFiles(folder);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    int transferred = 0;
    try {
        // Once the program ends, what was stored stays in the pool; nothing is transferred.
        if (afterImport && !ProgramEnding())
            transferred = afterImport();
    } catch (...) {
        // The first failure is the one that explains the rest.
        if (!failure)
            failure = std::current_exception();
    }
    // The pool and the results took many rows: the optimizer's figures follow them.
    if (!failure && (files > 0 || transferred > 0))
        RefreshIndexStatistics(m_connection);
    WriteError(QStringLiteral("Insgesammt wurden %1 meldungen in den Pool Importiert.").arg(files));
    if (ProgramEnding())
        WriteError(QStringLiteral("Der Import wurde beim Programmende abgebrochen; es wurden keine Meldungen übertragen."));
    else
        WriteError(QStringLiteral("Danach wurden %1 korrekte Meldungen automatisch übertragen").arg(transferred));
    if (failure) {
        // A disk too full for the rows is likely too full for the protocol as well: the user
        // sees the failure of the run and the protocol on screen all the same.
        try {
            SaveProtocol();
        } catch (const std::exception &) {
        }
        std::rethrow_exception(failure);
    }
    SaveProtocol();
    // What the run stored is in the pool and its protocol saved; the program ends now.
    CheckProgramEnd();
    return files;
}

int MldImport::ImportMLDFiles(const QString &folder)
{
    // The passes do not change during a run; one read serves every line of the folder.
    m_passNumbersLoaded = false;
    // Plain files only: a folder or a device named like a report would stop or hang the run.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.mld")}, QDir::Files | QDir::Hidden, QDir::Name);
    WriteError(QStringLiteral("Unter %1 gibt es %2 mld-Dateien zum Importieren")
                   .arg(QDir::toNativeSeparators(folder), QString::number(names.size())));
    if (m_progress)
        m_progress(0);
    // One transaction for the folder, a savepoint for each file: a file goes in whole or not
    // at all, and the folder costs one commit instead of one per file. Files move to the
    // archive only once their rows are committed.
    struct Processed {
        QString path;
        int durchgang;
    };
    QList<Processed> processed;
    std::exception_ptr failure;
    m_connection.startTransaction();
    try {
        for (int i = 0; i < names.size(); ++i) {
            // The program's end stops the run between two files, without running the events
            // (the window must not take input meanwhile): the files before are committed and
            // archived, as at the end of the folder.
            if (ProgramEnding())
                break;
            if (m_progress)
                m_progress(int(100.0 / names.size() * i));
            int durchgang = 0;
            if (ImportMLDFile(folder, names[i], durchgang) != FileResult::Rejected)
                processed.append({folder + QLatin1Char('/') + names[i], durchgang});
        }
    } catch (...) {
        // The failing file is back at its savepoint; what the files before it wrote is kept.
        failure = std::current_exception();
    }
    m_statements.clear();
    int count = 0;
    try {
        m_connection.commit();
        for (const Processed &p : processed)
            if (ArchiveMLDFile(p.path, p.durchgang))
                ++count;
    } catch (const std::exception &e) {
        RollbackQuietly(m_connection);
        // A failure before the commit is the reason why the commit failed too.
        QString reason = ErrorReason(e);
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &first) {
                reason = ErrorReason(first);
            } catch (...) {
            }
        } else {
            failure = std::current_exception();
        }
        WriteError(QStringLiteral("Die Datenbank hat die Meldungen unter %1 nicht gespeichert, alle Dateien bleiben im "
                                  "Importordner: %2")
                       .arg(QDir::toNativeSeparators(folder), reason));
    }
    if (m_progress)
        m_progress(-1);
    if (failure)
        std::rethrow_exception(failure);
    WriteError(QStringLiteral("%1 Meldung(en) importiert").arg(count));
    return count;
}

MldImport::FileResult MldImport::ImportMLDFile(const QString &folder, const QString &fileName, int &durchgang)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        WriteError(QStringLiteral("Die Datei %1 konnte nicht gelesen werden und bleibt im Importordner.").arg(fileName));
        return FileResult::Rejected;
    }
    if (file.size() > kMaxFileSize) {
        WriteError(QStringLiteral("Die Datei %1 ist mit %2 Bytes zu groß für eine Ergebnismeldung und bleibt im Importordner.")
                       .arg(fileName, QString::number(file.size())));
        return FileResult::Rejected;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    const bool readable = file.error() == QFileDevice::NoError && bytes.size() <= kMaxFileSize;
    file.close();
    if (!readable) {
        WriteError(QStringLiteral("Die Datei %1 konnte nicht gelesen werden und bleibt im Importordner.").arg(fileName));
        return FileResult::Rejected;
    }
    const QStringList lines = MldFileLines(bytes);

    const QString savepoint = QStringLiteral("SAVEPOINT MLD_DATEI");
    const QString undo = QStringLiteral("ROLLBACK TO SAVEPOINT MLD_DATEI");
    auto rejected = [&](int lineNo) {
        m_statements.get(undo).execute();
        WriteError(QStringLiteral("Die Datei %1 wurde wegen Zeile %2 nicht importiert und bleibt im Importordner.")
                       .arg(fileName, QString::number(lineNo)));
        return FileResult::Rejected;
    };

    m_statements.get(savepoint).execute();
    try {
        bool olderResend = false;
        const int headerId = ImportMLDHeader(fileName, lines[0], olderResend, durchgang);
        if (headerId == 0) {
            if (!olderResend)
                return rejected(1);
            m_statements.get(undo).execute();
            return FileResult::OlderResend;
        }
        for (int i = 1; i < lines.size(); ++i) {
            // An editor's blank line at the end is no shooter: it gets its protocol line, but
            // the file goes in. Any other faulty line keeps the file out.
            const bool blankLast = i == lines.size() - 1 && lines[i].trimmed().isEmpty();
            if (!ImportMLDLine(fileName, lines[i], headerId, i + 1) && !blankLast)
                return rejected(i + 1);
        }
        m_statements.get(QStringLiteral("RELEASE SAVEPOINT MLD_DATEI ONLY")).execute();
    } catch (...) {
        try {
            m_statements.get(undo).execute();
        } catch (const std::exception &) {
        }
        throw;
    }
    return FileResult::Imported;
}

// ---------------------------------------------------------------- header and lines

int MldImport::ImportMLDHeader(const QString &fileName, const QString &line, bool &olderResend, int &durchgang)
{
    olderResend = false;
    QString error;
    const std::optional<MldHeader> header = ParseMldHeader(line, fileName, error);
    if (!header) {
        WriteError(error);
        return 0;
    }
    durchgang = header->durchgang;

    Pairing pairing;
    if (!ExistWettkampf(header->wettkampfId, pairing)) {
        WriteError(QStringLiteral("Die WettkampfID %1 in %2 ist nicht vorhanden")
                       .arg(QString::number(header->wettkampfId), fileName));
        return 0;
    }
    const QString side = SenderSide(*header, pairing, fileName);
    if (side.isEmpty())
        return 0;

    StoredHeader stored;
    if (ExistImportHeader(header->wettkampfId, header->vereinsNr, side, stored)) {
        const bool newer = stored.sendeId.isNull() || stored.sendeId.toInt() < header->sendeId
            || (stored.sendeId.toInt() == header->sendeId && stored.bemerkung.size() <= header->bemerkung.size());
        if (!newer) {
            WriteError(QStringLiteral("Wiederholtes senden jedoch in einer älteren Version. Datei %1").arg(fileName));
            olderResend = true;
            return 0;
        }
        PreparedStatement &del = m_statements.get(QStringLiteral("DELETE FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :WETTKAMPF_ID "
                                                                 "AND VEREINNR = :VEREINNR AND ERGEBNISTYP = :ERGEBNISTYP"));
        del.setParam(QStringLiteral("WETTKAMPF_ID"), header->wettkampfId);
        del.setParam(QStringLiteral("VEREINNR"), header->vereinsNr);
        del.setParam(QStringLiteral("ERGEBNISTYP"), side);
        del.execute();
    }

    PreparedStatement &gen = m_statements.get(QStringLiteral("SELECT GEN_ID(GEN_IMPORTMLDHEADER_ID, 1) FROM RDB$DATABASE"));
    gen.execute();
    if (!gen.next())
        throw DbError(QStringLiteral("Der Generator GEN_IMPORTMLDHEADER_ID liefert keinen Wert."), QString());
    const int id = gen.value(0).toInt();
    PreparedStatement &ins = m_statements.get(
              QStringLiteral("INSERT INTO IMPORTMLDHEADER (IMPORTHEADER_ID, WETTKAMPF_ID, VEREINNR, UNTERSCHRIFT, "
                             "DURCHGANG, WETTKAMPFTAG, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, SENDE_ID, BEMERKUNG, "
                             "ERGEBNISTYP, DATENVERSION, PRGVERSION) VALUES (:IMPORTHEADER_ID, :WETTKAMPF_ID, :VEREINNR, "
                             ":UNTERSCHRIFT, :DURCHGANG, :WETTKAMPFTAG, :HEIM_NICHTANGETRETTEN, :GAST_NICHTANGETRETTEN, "
                             ":SENDE_ID, :BEMERKUNG, :ERGEBNISTYP, :DATENVERSION, :PRGVERSION)"));
    ins.setParam(QStringLiteral("IMPORTHEADER_ID"), id);
    ins.setParam(QStringLiteral("WETTKAMPF_ID"), header->wettkampfId);
    ins.setParam(QStringLiteral("VEREINNR"), header->vereinsNr);
    ins.setParam(QStringLiteral("UNTERSCHRIFT"), header->unterschrift);
    ins.setParam(QStringLiteral("DURCHGANG"), header->durchgang);
    ins.setParam(QStringLiteral("WETTKAMPFTAG"), header->wettkampfTag);
    ins.setParam(QStringLiteral("HEIM_NICHTANGETRETTEN"), header->heimNichtAngetretten);
    ins.setParam(QStringLiteral("GAST_NICHTANGETRETTEN"), header->gastNichtAngetretten);
    ins.setParam(QStringLiteral("SENDE_ID"), header->sendeId);
    ins.setParam(QStringLiteral("BEMERKUNG"), header->bemerkung);
    ins.setParam(QStringLiteral("ERGEBNISTYP"), side);
    ins.setParam(QStringLiteral("DATENVERSION"), header->datenVersion);
    ins.setParam(QStringLiteral("PRGVERSION"), header->prgVersion);
    try {
        ins.execute();
    } catch (const DbError &e) {
        // A full disk or a lost server is no fault of the file: it ends the run.
        if (e.databaseFailure())
            throw;
        WriteError(QStringLiteral("Der header in %1 konnte nicht angelegt werden").arg(fileName));
        return 0;
    }
    return id;
}

bool MldImport::ImportMLDLine(const QString &fileName, const QString &line, int headerId, int lineNo)
{
    QString error;
    const std::optional<MldLine> l =
        ParseMldLine(line, lineNo, fileName, [this](int passNr) { return ExistPassNr(passNr); }, error);
    if (!l) {
        WriteError(error);
        return false;
    }
    PreparedStatement &ins = m_statements.get(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTHEADER_ID, PASSNR, RINGE, AK, ST, MW, SE, "
                                                             "ERGEBNISTYP) VALUES (:IMPORTHEADER_ID, :PASSNR, :RINGE, :AK, :ST, :MW, :SE, "
                                                             ":ERGEBNISTYP)"));
    ins.setParam(QStringLiteral("IMPORTHEADER_ID"), headerId);
    ins.setParam(QStringLiteral("PASSNR"), l->passNr);
    ins.setParam(QStringLiteral("RINGE"), l->ringe);
    ins.setParam(QStringLiteral("AK"), l->ak);
    ins.setParam(QStringLiteral("ST"), l->st);
    ins.setParam(QStringLiteral("MW"), l->mw);
    ins.setParam(QStringLiteral("SE"), l->se);
    ins.setParam(QStringLiteral("ERGEBNISTYP"), l->meldeTyp);
    try {
        ins.execute();
    } catch (const DbError &e) {
        if (e.databaseFailure())
            throw;
        WriteError(QStringLiteral("Die Ergebniszeile %1 in %2 konnte nicht angelegt werden")
                       .arg(QString::number(lineNo), fileName));
        return false;
    }
    return true;
}

QString MldImport::SenderSide(const MldHeader &header, const Pairing &pairing, const QString &fileName)
{
    const bool home = !pairing.heimVereinsNr.isNull() && pairing.heimVereinsNr.toInt() == header.vereinsNr;
    const bool guest = !pairing.gastVereinsNr.isNull() && pairing.gastVereinsNr.toInt() == header.vereinsNr;
    if (home && guest) {
        // Both teams belong to the sending club: the team key, where the file names one of
        // the two, tells the side. Without it the report counts as the home side's and the
        // official releases the pairing.
        int team = 0;
        if (MldInteger(header.mannschaft, team) && team == pairing.heimMannschaftId)
            return QStringLiteral("H");
        if (MldInteger(header.mannschaft, team) && team == pairing.gastMannschaftId)
            return QStringLiteral("G");
        WriteError(QStringLiteral("Beide Mannschaften der WettkampfID %1 gehören zum Verein %2: "
                                  "die Meldung in %3 wird als Heim-Meldung geführt")
                       .arg(QString::number(header.wettkampfId), QString::number(header.vereinsNr), fileName));
        return QStringLiteral("H");
    }
    if (home)
        return QStringLiteral("H");
    if (guest)
        return QStringLiteral("G");
    WriteError(QStringLiteral("Die VereinsNr %1 ist wäder als Heim noch als Gast-Verein in der WettkampID %2 vertreten in %3")
                   .arg(QString::number(header.vereinsNr), QString::number(header.wettkampfId), fileName));
    return QString();
}

// ---------------------------------------------------------------- lookups

bool MldImport::ExistWettkampf(int wettkampfId, Pairing &pairing)
{
    PreparedStatement &q = m_statements.get(QStringLiteral("SELECT VH.VEREINSNR AS HEIM_VEREINSNR, VG.VEREINSNR AS GAST_VEREINSNR, "
                                                           "W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID FROM WETTKAMPF W "
                                                           "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                                                           "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) "
                                                           "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) "
                                                           "JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
                                                           "WHERE W.WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.execute();
    if (!q.next())
        return false;
    pairing.heimVereinsNr = q.value(0);
    pairing.gastVereinsNr = q.value(1);
    pairing.heimMannschaftId = q.value(2).toInt();
    pairing.gastMannschaftId = q.value(3).toInt();
    return true;
}

bool MldImport::ExistImportHeader(int wettkampfId, int vereinsNr, const QString &ergebnisTyp, StoredHeader &stored)
{
    // The side belongs to the key: two teams of one club send two reports of one pairing.
    PreparedStatement &q = m_statements.get(QStringLiteral("SELECT IMPORTHEADER_ID, SENDE_ID, BEMERKUNG FROM IMPORTMLDHEADER "
                                                           "WHERE WETTKAMPF_ID = :WETTKAMPF_ID AND VEREINNR = :VEREINNR "
                                                           "AND ERGEBNISTYP = :ERGEBNISTYP ORDER BY SENDE_ID DESC, IMPORTHEADER_ID DESC"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.setParam(QStringLiteral("VEREINNR"), vereinsNr);
    q.setParam(QStringLiteral("ERGEBNISTYP"), ergebnisTyp);
    q.execute();
    if (!q.next())
        return false;
    stored.id = q.value(0).toInt();
    stored.sendeId = q.value(1);
    stored.bemerkung = q.value(2).toString();
    return true;
}

bool MldImport::ExistPassNr(int passNr)
{
    if (!m_passNumbersLoaded) {
        m_passNumbers.clear();
        Query q(m_connection, QStringLiteral("SELECT DISTINCT PASSNR FROM PASS WHERE PASSNR IS NOT NULL"));
        q.open();
        while (q.next())
            m_passNumbers.insert(q.value(0).toInt());
        m_passNumbersLoaded = true;
    }
    return m_passNumbers.contains(passNr);
}

// ---------------------------------------------------------------- archive

bool MldImport::ArchiveMLDFile(const QString &path, int durchgang)
{
    const QFileInfo source(path);
    // The round is the only part of the target taken from the file, and only as a number.
    const QString folder = source.absolutePath() + QStringLiteral("/Archiv/") + QString::number(durchgang);
    const QString target = UniqueFileName(folder + QLatin1Char('/') + SafeFileNamePart(source.fileName()));
    if (!QDir().mkpath(folder) || !QFile::rename(path, target)) {
        WriteError(QStringLiteral("Die Datei %1 konnte nicht ins Archiv verschoben werden.").arg(source.fileName()));
        return false;
    }
    return true;
}
