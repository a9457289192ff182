/*
 * Imports the association's master data (disciplines, districts, clubs, passes and second clubs)
 * from five dBase files into the database. Run first reads all five files into memory. Then,
 * inside one transaction, each table import marks every row DBASEABGLEICH='N', matches the file's
 * records to stored rows by a natural key, and lets storeRecord mark an unchanged row 'J' or
 * update or insert it and recompute its CHECKSUM. Rows still 'N' afterwards go to deleteMissing,
 * which tries the deletions under a savepoint and asks for confirmation when they look too many.
 * The tables run in a fixed order because each import looks up the ids written by the imports
 * before it.
 */
#include "DBaseImport.h"

#include "Connection.h"
#include "Errors.h"
#include "ProgramEnd.h"
#include "SchemaIndexes.h"
#include "Transaction.h"
#include "Wexllib.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTime>
#include <QtEndian>

#include <shapefil.h>

#include <cmath>
#include <optional>
#include <type_traits>

// Indexed by the Step constants that Run, beginTable and endTable pass, so the order of these
// names must follow those constants.
const QStringList DBaseImport::kStepNames = {
    QStringLiteral("Start"),
    QStringLiteral("DBase-Datenbank öffnen"),
    QStringLiteral("Disziplinen importieren"),
    QStringLiteral("Gaue importieren"),
    QStringLiteral("Vereine importieren"),
    QStringLiteral("Pässe importieren"),
    QStringLiteral("Zweitvereine importieren"),
    QStringLiteral("Lösche alle Datensätze die in DBase nicht enthalten sind"),
    QStringLiteral("Ende"),
};

// Position matters: kFileNames[i] is read with FileFields()[i], and the imports and
// kDeletionTables refer to the files by these indexes 0 to 4.
const QStringList DBaseImport::kFileNames = {
    QStringLiteral("DISZIP.DBF"), QStringLiteral("GAUE.DBF"), QStringLiteral("VEREINE.DBF"),
    QStringLiteral("PASS.DBF"), QStringLiteral("ZWEITVER.DBF"),
};

namespace {

// Protocol colours: blue for start and deletion lines, black for steps and errors, green for table
// summaries, red for skipped records.
const QColor kBlue = Qt::blue;
const QColor kBlack = Qt::black;
const QColor kGreen = QColor(0, 128, 0);
const QColor kRed = Qt::red;

// Upper halves of the two DOS code pages the association's files come in.
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The database holds ISO 8859-1: a DOS character beyond it (box drawing, Greek) becomes "?".
QString StoredText(const QString &text)
{
    // Works on each UTF-16 code unit in turn: anything above 0xFF becomes '?' and everything else
    // is kept, so the length never changes.
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() > 0xFF)
            c = QLatin1Char('?');
    return out;
}

QString Converted(const QByteArray &dos, int codePage)
{
    // Decodes in the file's code page first, then narrows the result to what the database column
    // can hold.
    return StoredText(DosToText(dos, codePage));
}

// The integer a character or number field spells; the run ends on anything else.
int ToInt(const QByteArray &raw)
{
    // A plain integer is taken first. Otherwise a whole, finite double within int range is
    // accepted: "12.0" gives 12 and "1e3" gives 1000. "12.5", "3000000000" and a blank field throw
    // AppError, which ends the import in Run.
    const QString text = QString::fromLatin1(raw).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483648.0)
        return int(d);
    throw AppError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
}

QVariant ToIntOrNull(const QByteArray &raw)
{
    // A blank field becomes a null of integer type, so the parameter binds as an integer NULL
    // instead of failing ToInt.
    if (raw.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::Int));
    return ToInt(raw);
}

QString IntText(const QVariant &v)
{
    // Renders the protocol text of a nullable number; null gives an empty text.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

QString NumberText(const QByteArray &raw)
{
    // Numbers in their shortest form: "  5.00" gives "5", "2.50" gives "2.5" (up to 15 significant
    // digits). Text that does not parse is returned trimmed. Below 1e15 a whole number converts to
    // qint64 exactly.
    const QString text = QString::fromLatin1(raw).trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return text;
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QDate DbfDate(const QByteArray &raw)
{
    // A blank or malformed field gives an invalid QDate, which callers turn into an empty text or
    // NULL.
    return QDate::fromString(QString::fromLatin1(raw).trimmed(), QStringLiteral("yyyyMMdd"));
}

// Byte sum of one record: character fields as read, numbers in their shortest form, dates
// as "dd.mm.yyyy". Blanks are trimmed on reading, so an unchanged record keeps its sum.
int RecordChecksum(const QByteArray &types, const QList<QByteArray> &record)
{
    // Field types come from the file header. A field with no known type is summed as character
    // data. The result is compared with DBASECHECKSUM in storeRecord, so any change to this
    // formula makes every stored row count as changed once.
    int sum = 0;
    for (int i = 0; i < record.size(); ++i) {
        const QByteArray &raw = record[i];
        switch (i < types.size() ? types[i] : 'C') {
        case 'N':
        case 'F':
            sum += ByteSum(NumberText(raw));
            break;
        case 'D': {
            const QDate d = DbfDate(raw);
            sum += ByteSum(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
            break;
        }
        default:
            sum += ByteSum(QString::fromLatin1(raw));
            break;
        }
    }
    return sum;
}

// The columns of each table that the list windows sum for "Verändert!".
const std::map<QString, QStringList> &ChecksumColumns()
{
    // The listed columns' text byte sums form the CHECKSUM that writeChecksum stores. The order
    // does not matter because the values are only summed. at() throws for any table missing here.
    static const std::map<QString, QStringList> columns = {
        {QStringLiteral("DISZIPLINEN"),
         {QStringLiteral("DISZIPLIN_ID"), QStringLiteral("WETTKAMPFNR"), QStringLiteral("ABKUERZUNG"),
          QStringLiteral("DISZIPLIN"), QStringLiteral("VERWENDUNG"), QStringLiteral("DBASECHECKSUM"),
          QStringLiteral("DBASEABGLEICH"), QStringLiteral("SCHEIBENTYP"), QStringLiteral("ZENTELWERTUNG")}},
        {QStringLiteral("GAUE"),
         {QStringLiteral("GAU_ID"), QStringLiteral("BEZIRKNR"), QStringLiteral("GAUNR"), QStringLiteral("GAU"),
          QStringLiteral("DBASECHECKSUM"), QStringLiteral("DBASEABGLEICH")}},
        {QStringLiteral("VEREINE"),
         {QStringLiteral("VEREIN_ID"), QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"),
          QStringLiteral("KURZNAME"), QStringLiteral("ZWEITNAME"), QStringLiteral("GAU_ID"),
          QStringLiteral("STAENDE_10M"), QStringLiteral("STAENDE_25M"), QStringLiteral("DBASECHECKSUM"),
          QStringLiteral("DBASEABGLEICH"), QStringLiteral("OFFLINEMELDERPASSWORT"), QStringLiteral("SPERREN_MD"),
          QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("MAXDURCHGAENGE")}},
        {QStringLiteral("PASS"),
         {QStringLiteral("PASS_ID"), QStringLiteral("PASSNR"), QStringLiteral("VEREIN_ID"), QStringLiteral("NAMEN"),
          QStringLiteral("VORNAME"), QStringLiteral("GEBURTSDATUM"), QStringLiteral("GESCHLECHT"),
          QStringLiteral("DBASECHECKSUM"), QStringLiteral("DBASEABGLEICH"), QStringLiteral("MANUELLENEUANLAGE")}},
        {QStringLiteral("ZWEITVEREINE"),
         {QStringLiteral("ZWEITVEREIN_ID"), QStringLiteral("PASS_ID"), QStringLiteral("VEREIN_ID"),
          QStringLiteral("DISZIPLIN_ID"), QStringLiteral("DBASECHECKSUM"), QStringLiteral("DBASEABGLEICH")}},
    };
    return columns;
}

// The fields of each file, in file order (DISZIP, GAUE, VEREINE, PASS, ZWEITVER).
const QList<QStringList> &FileFields()
{
    // The imports read rec[k] by position in these lists: for PASS, rec[5] is GEBURTSDAT and
    // rec[6] is GESCHLECHT. CS is read but only enters the record checksum.
    static const QList<QStringList> fields = {
        {QStringLiteral("WETTKAMPFN"), QStringLiteral("ABKUERZUNG"), QStringLiteral("BEZEICHNUN")},
        {QStringLiteral("NR"), QStringLiteral("NAME"), QStringLiteral("BEZIRKSNR")},
        {QStringLiteral("NR"), QStringLiteral("NAME"), QStringLiteral("GAUNUMMER"), QStringLiteral("KURZNAME")},
        {QStringLiteral("PASSNR"), QStringLiteral("CS"), QStringLiteral("VEREINSNR"), QStringLiteral("NAME"),
         QStringLiteral("VORNAME"), QStringLiteral("GEBURTSDAT"), QStringLiteral("GESCHLECHT")},
        {QStringLiteral("PASSNR"), QStringLiteral("CS"), QStringLiteral("WKAMPFNR"), QStringLiteral("VEREINSNR")},
    };
    return fields;
}

// What the key maps read from a row: the id in the first column, the key in the second.
int RowId(const PreparedStatement &row)
{
    // Helpers passed to keyMap, which expects each query to select the id first and the key
    // second.
    return row.value(0).toInt();
}

int IntKey(const PreparedStatement &row)
{
    return row.value(1).toInt();
}

QString TextKey(const PreparedStatement &row)
{
    return row.value(1).toString();
}

// Lets a unique_ptr close the dBase handle on every return path of ReadDbfFile.
struct DbfCloser {
    void operator()(DBFInfo *h) const { DBFClose(h); }
};

} // namespace

// Code page 437 selects kCp437 and any other value selects kCp850. Bytes below 0x80 map to
// themselves, and higher bytes index the table at b - 0x80, so each byte yields exactly one
// character.
QString DosToText(const QByteArray &dos, int codePage)
{
    const char16_t *table = codePage == 437 ? kCp437 : kCp850;
    QString out;
    out.reserve(dos.size());
    for (char c : dos) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b < 0x80 ? QChar(b) : QChar(table[b - 0x80]));
    }
    return out;
}

bool ReadDbfFile(const QString &path, const QStringList &fields, DbfData &data, QString &error)
{
    // Resets data first, so a failed read never leaves records from an earlier call.
    data = DbfData();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // shapelib trusts the header; a cut-off file would read as blanks or fail half way.
    const QByteArray head = file.read(32);
    const qint64 size = file.size();
    file.close();
    const QString corrupt = QStringLiteral("Die Datei %1 ist beschädigt oder unvollständig.").arg(QDir::toNativeSeparators(path));
    if (head.size() < 32) {
        error = corrupt;
        return false;
    }
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    // Standard dBase header layout: record count at offset 4, header length at 8, record length at
    // 10, all little-endian.
    const quint32 recordCount = qFromLittleEndian<quint32>(h + 4);
    const quint16 headerLength = qFromLittleEndian<quint16>(h + 8);
    const quint16 recordLength = qFromLittleEndian<quint16>(h + 10);
    // Every declared record must lie inside the file. A header of 161 bytes with 100 records of 50
    // bytes needs at least 5161 bytes, and a shorter file is refused as corrupt.
    if (headerLength < 33 || recordLength < 1 || qint64(headerLength) + qint64(recordCount) * recordLength > size) {
        error = corrupt;
        return false;
    }
    // Byte 29 is the dBase language driver id. 0x01 selects code page 437, and every other value,
    // unset included, is read as 850.
    switch (h[29]) {
    case 0x01: data.codePage = 437; break;
    default: data.codePage = 850; break;
    }

    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpen(QFile::encodeName(path).constData(), "rb"));
    // shapelib's own record count must agree with the header that was checked above.
    if (!dbf || DBFGetRecordCount(dbf.get()) != int(recordCount)) {
        error = corrupt;
        return false;
    }
    QList<int> index;
    QList<char> types;
    for (const QString &name : fields) {
        const int i = DBFGetFieldIndex(dbf.get(), name.toLatin1().constData());
        if (i < 0) {
            error = QStringLiteral("In der Datei %1 fehlt das Feld %2.").arg(QDir::toNativeSeparators(path), name);
            return false;
        }
        index.append(i);
        // Field types are kept in the same order as the requested fields, matching the record
        // positions that RecordChecksum walks.
        types.append(DBFGetNativeFieldType(dbf.get(), i));
    }
    data.fields = fields;
    for (int r = 0; r < int(recordCount); ++r) {
        // Deleted records are skipped, so they neither import nor mark a stored row as present;
        // such rows become deletion candidates.
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        QList<QByteArray> record;
        for (int i : index) {
            const char *value = DBFReadStringAttribute(dbf.get(), r, i);
            // A single unreadable value rejects the whole file instead of importing a partial
            // record.
            if (!value) {
                error = corrupt;
                return false;
            }
            record.append(QByteArray(value));
        }
        data.records.append(record);
    }
    data.types = QByteArray(types.constData(), types.size());
    return true;
}

// ---------------------------------------------------------------- the run

DBaseImport::DBaseImport(Connection &connection, const QString &folder, const QVariant &activeGauNr)
    : m_connection(connection)
    , m_folder(folder)
    , m_activeGauNr(activeGauNr)
    , m_statements(connection)
{
}

DBaseImport::~DBaseImport() = default;

// The protocol's texts alone, without their colours.
QStringList DBaseImport::protocolTexts() const
{
    QStringList texts;
    for (const RtfLine &l : m_protocol)
        texts.append(l.text);
    return texts;
}

void DBaseImport::line(const QString &text, const QColor &color)
{
    m_protocol.append(RtfLine{text, color});
}

void DBaseImport::step(int n, const QString &caption)
{
    if (onStep)
        onStep(n, caption);
}

bool DBaseImport::Run()
{
    // All per-run state is reset, so one object can run more than once.
    m_protocol.clear();
    m_tableCounts.clear();
    m_passesMet.clear();
    m_files.clear();
    m_filesOpened = false;
    const QDateTime start = QDateTime::currentDateTime();
    line(QStringLiteral("Import gestartet am: ") + start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), kBlue);

    bool done = false;
    std::optional<Transaction> transaction;
    // The transaction begins only after all five files have been read. It is committed only after
    // the deletions, so every table change and every deletion lands together or not at all.
    try {
        step(StepOeffnen, kStepNames[StepOeffnen]);
        line(QStringLiteral("beim öffnen der DBase Datenbank"), kBlue);
        if (openFiles()) {
            line(QStringLiteral("DBase Datenbank geöffnet"), kBlue);
            transaction.emplace(m_connection);
            importDisziplinen();
            importGaue();
            importVereine();
            importPaesse();
            importZweitvereine();
            step(StepLoeschen, kStepNames[StepLoeschen]);
            line(kStepNames[StepLoeschen], kBlack);
            deleteMissing();
            m_statements.clear();
            transaction->commit();
            done = true;
        }
    } catch (const SilentAbort &) {
        line(QStringLiteral("Operation abgebrochen"), kBlack);
    } catch (const std::exception &e) {
        // Any other error is written to the protocol instead of propagating, and Run then returns
        // false.
        line(ExceptionText(e), kBlack);
    }
    // The statements are released before the transaction object, on success and on failure alike.
    m_statements.clear();
    transaction.reset();
    // The master data may have changed whole: the optimizer's figures follow it.
    if (done)
        RefreshIndexStatistics(m_connection);

    step(StepEnde, kStepNames[StepEnde]);
    const QDateTime end = QDateTime::currentDateTime();
    line(QStringLiteral("Import beendet am: ") + end.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), kBlack);
    const qint64 seconds = start.secsTo(end);
    // Only the time of day is shown, so a run past a day wraps. 3725 seconds gives "01:02:05".
    line(QStringLiteral("Dauer: ") + QTime(0, 0).addSecs(int(seconds % 86400)).toString(QStringLiteral("hh:mm:ss")), kBlack);
    return done;
}

bool DBaseImport::openFiles()
{
    // All five are read before anything is written: a broken file changes nothing.
    for (int i = 0; i < kFileNames.size(); ++i) {
        DbfData data;
        QString error;
        if (!ReadDbfFile(QDir(m_folder).filePath(kFileNames[i]), FileFields()[i], data, error)) {
            line(error, kBlack);
            return false;
        }
        // Files are kept by name; the imports fetch them with m_files.at(kFileNames[i]).
        m_files[kFileNames[i]] = std::move(data);
    }
    m_filesOpened = true;
    return true;
}

void DBaseImport::beginTable(const QString &table, int n)
{
    // Every row starts as unmatched. storeRecord sets 'J' on each row the file names, and rows
    // left 'N' become the deletion candidates.
    m_statements.get(QStringLiteral("UPDATE ") + table + QStringLiteral("\n   SET DBASEABGLEICH='N'")).execute();
    m_counts = Counts();
    if (onCounts)
        onCounts(m_counts);
    step(n, kStepNames[n]);
}

void DBaseImport::record(int index, int total)
{
    // The percentage of records done: index 49 of 200 gives 50 × 0.5 = 25.
    if (onProgress)
        onProgress(int((index + 1) * (100.0 / total)));
    // Checked once per record. The SilentAbort unwinds through Run, where the uncommitted
    // transaction is dropped.
    if (cancelRequested && cancelRequested()) {
        line(QStringLiteral("Vom Anwender abgebrochen"), kBlack);
        throw SilentAbort();
    }
}

void DBaseImport::endTable(int n, const QString &summary)
{
    // The summary holds three placeholders, filled with new, updated and unchanged, in that order.
    const QString text = summary.arg(m_counts.neu).arg(m_counts.aktualisiert).arg(m_counts.unveraendert);
    step(n, text);
    line(text, kGreen);
    m_tableCounts.append(m_counts);
}

int DBaseImport::nextKey(const QString &generator)
{
    // Firebird generators are not taken back by a rollback, so a failed or cancelled run can leave
    // gaps in the ids.
    PreparedStatement &gen = m_statements.get(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(generator));
    gen.execute();
    if (!gen.next())
        throw AppError(QStringLiteral("Der Generator %1 liefert keinen Wert.").arg(generator));
    return gen.value(0).toInt();
}

// Recomputes the row's CHECKSUM from the stored values after each write. The sum is the byte sum
// of each listed column's text. When the row cannot be read back, nothing is written.
void DBaseImport::writeChecksum(const QString &table, const QString &keyColumn, int id)
{
    const QStringList &columns = ChecksumColumns().at(table);
    PreparedStatement &read = m_statements.get(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID").arg(columns.join(QStringLiteral(", ")), table, keyColumn));
    read.setParam(QStringLiteral("ID"), id).execute();
    if (!read.next())
        return;
    int sum = 0;
    for (int i = 0; i < columns.size(); ++i)
        sum += ByteSum(VariantText(read.value(i)));
    m_statements.get(QStringLiteral("UPDATE %1 SET CHECKSUM = :SUM WHERE %2 = :ID").arg(table, keyColumn))
        .setParam(QStringLiteral("SUM"), sum)
        .setParam(QStringLiteral("ID"), id)
        .execute();
}

template <typename KeyOf, typename ValueOf>
auto DBaseImport::keyMap(const QString &sql, KeyOf keyOf, ValueOf valueOf)
{
    // The key and value types follow from what the two callables return.
    QHash<std::invoke_result_t<KeyOf, const PreparedStatement &>, std::invoke_result_t<ValueOf, const PreparedStatement &>> map;
    PreparedStatement &rows = m_statements.get(sql);
    rows.execute();
    while (rows.next()) {
        const auto key = keyOf(rows);
        // When a key occurs twice, the first row read wins and later rows with that key are
        // ignored.
        if (!map.contains(key))
            map.insert(key, valueOf(rows));
    }
    return map;
}

DBaseImport::Existing DBaseImport::existingRow(const PreparedStatement &row)
{
    // Columns 0 and 2 of the existing-row queries: id and DBASECHECKSUM. The password is left
    // empty.
    return Existing{row.value(0).toInt(), row.value(2), {}};
}

int DBaseImport::storeRecord(const Target &target, Existing *existing, int checksum, const Columns &values,
                             const Columns &insertOnly)
{
    // A stored checksum equal to the record's means nothing changed. Only the match flag is set,
    // and 0 is returned so callers can tell this case from a write.
    if (existing && !existing->dbaseChecksum.isNull() && existing->dbaseChecksum.toInt() == checksum) {
        m_statements.get(QStringLiteral("UPDATE %1 SET DBASEABGLEICH = 'J' WHERE %2 = :ID").arg(target.table, target.idColumn))
            .setParam(QStringLiteral("ID"), existing->id)
            .execute();
        ++m_counts.unveraendert;
        return 0;
    }
    // Column names are this program's own; every value is bound.
    const int id = existing ? existing->id : nextKey(target.generator);
    // insertOnly columns are written only when a row is created. For clubs this covers KURZNAME,
    // ZWEITNAME, SPERREN_MD and MANUELLENEUANLAGE, so later edits to them survive each import.
    const Columns written = existing ? values : values + insertOnly;
    QStringList names, places;
    for (int i = 0; i < written.size(); ++i) {
        names << written[i].first;
        // Parameters are named :P0, :P1 and so on. places[i].mid(1) strips the colon when binding.
        places << QStringLiteral(":P%1").arg(i);
    }
    QString sql;
    if (existing) {
        QStringList assignments;
        for (int i = 0; i < names.size(); ++i)
            assignments << names[i] + QStringLiteral(" = ") + places[i];
        sql = QStringLiteral("UPDATE %1 SET %2, DBASECHECKSUM = :CS, DBASEABGLEICH = 'J' WHERE %3 = :ID")
                  .arg(target.table, assignments.join(QStringLiteral(", ")), target.idColumn);
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2, %3, DBASECHECKSUM, DBASEABGLEICH) VALUES (:ID, %4, :CS, 'J')")
                  .arg(target.table, target.idColumn, names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
    }
    PreparedStatement &write = m_statements.get(sql);
    write.setParam(QStringLiteral("ID"), id).setParam(QStringLiteral("CS"), checksum);
    for (int i = 0; i < written.size(); ++i)
        write.setParam(places[i].mid(1), written[i].second);
    write.execute();
    if (existing) {
        // The in-memory checksum follows the write, so a second identical record in the same file
        // counts as unchanged.
        existing->dbaseChecksum = checksum;
        ++m_counts.aktualisiert;
    } else {
        ++m_counts.neu;
    }
    writeChecksum(target.table, target.idColumn, id);
    return id;
}

void DBaseImport::importDisziplinen()
{
    beginTable(QStringLiteral("DISZIPLINEN"), StepDisziplinen);
    line(QStringLiteral("Disziplinen werden importiert"), kBlack);
    const DbfData &file = m_files.at(kFileNames[0]);

    // Keyed by the discipline number as text, because numbers such as "1.10" are not integers.
    QHash<QString, Existing> rows = keyMap(
        QStringLiteral("SELECT DISZIPLIN_ID, WETTKAMPFNR, DBASECHECKSUM FROM DISZIPLINEN"), TextKey, existingRow);

    for (int r = 0; r < file.records.size(); ++r) {
        record(r, int(file.records.size()));
        const QList<QByteArray> &rec = file.records[r];
        const int checksum = RecordChecksum(file.types, rec);
        const QString nr = Converted(rec[0], file.codePage);
        auto it = rows.find(nr);
        const bool isNew = it == rows.end();
        const int id = storeRecord({QStringLiteral("DISZIPLINEN"), QStringLiteral("DISZIPLIN_ID"), QStringLiteral("GEN_DISZIPLINEN_ID")},
                                   isNew ? nullptr : &*it, checksum,
                                   {{QStringLiteral("WETTKAMPFNR"), nr},
                                    {QStringLiteral("ABKUERZUNG"), Converted(rec[1], file.codePage)},
                                    {QStringLiteral("DISZIPLIN"), Converted(rec[2], file.codePage)}},
                                   {{QStringLiteral("VERWENDUNG"), QStringLiteral("J")}});
        // Newly inserted rows join the map, so a repeated number later in the file updates that
        // row instead of inserting a second one.
        if (isNew)
            rows.insert(nr, Existing{id, checksum, {}});
        if (onCounts)
            onCounts(m_counts);
    }
    endTable(StepDisziplinen, QStringLiteral("Disziplinen Neu: %1 Aktualisiert: %2 Unverändert: %3"));
}

void DBaseImport::importGaue()
{
    beginTable(QStringLiteral("GAUE"), StepGaue);
    line(QStringLiteral("Gaue werden importieren"), kBlack);
    const DbfData &file = m_files.at(kFileNames[1]);

    QHash<int, Existing> rows = keyMap(
        QStringLiteral("SELECT GAU_ID, GAUNR, DBASECHECKSUM FROM GAUE WHERE GAUNR IS NOT NULL"), IntKey, existingRow);

    for (int r = 0; r < file.records.size(); ++r) {
        record(r, int(file.records.size()));
        const QList<QByteArray> &rec = file.records[r];
        const int checksum = RecordChecksum(file.types, rec);
        // A number field that is not a whole number throws here and ends the whole run.
        const int nr = ToInt(rec[0]);
        // The district number may be blank and is then stored as NULL.
        const QVariant bezirk = ToIntOrNull(rec[2]);
        auto it = rows.find(nr);
        const bool isNew = it == rows.end();
        const int id = storeRecord({QStringLiteral("GAUE"), QStringLiteral("GAU_ID"), QStringLiteral("GEN_GAUE_ID")},
                                   isNew ? nullptr : &*it, checksum,
                                   {{QStringLiteral("BEZIRKNR"), bezirk},
                                    {QStringLiteral("GAUNR"), nr},
                                    {QStringLiteral("GAU"), Converted(rec[1], file.codePage)}});
        if (isNew)
            rows.insert(nr, Existing{id, checksum, {}});
        if (onCounts)
            onCounts(m_counts);
    }
    endTable(StepGaue, QStringLiteral("Gaue Neu: %1 Aktualisiert: %2 Unverändert: %3"));
}

void DBaseImport::importVereine()
{
    beginTable(QStringLiteral("VEREINE"), StepVereine);
    line(QStringLiteral("Vereine werden importieren"), kBlack);
    const DbfData &file = m_files.at(kFileNames[2]);

    const QHash<int, int> gaue =
        keyMap(QStringLiteral("SELECT GAU_ID, GAUNR FROM GAUE WHERE GAUNR IS NOT NULL"), IntKey, RowId);
    QHash<int, Existing> rows = keyMap(
        QStringLiteral("SELECT VEREIN_ID, VEREINSNR, DBASECHECKSUM, OFFLINEMELDERPASSWORT FROM VEREINE WHERE VEREINSNR IS NOT NULL"),
        IntKey, [](const PreparedStatement &q) { return Existing{q.value(0).toInt(), q.value(2), q.value(3).toString()}; });

    // Without an active district number, no club gets a new access code.
    const bool haveActive = !m_activeGauNr.isNull() && m_activeGauNr.isValid();
    for (int r = 0; r < file.records.size(); ++r) {
        record(r, int(file.records.size()));
        const QList<QByteArray> &rec = file.records[r];
        const int checksum = RecordChecksum(file.types, rec);
        const int nr = ToInt(rec[0]);
        const int gauNr = ToInt(rec[2]);
        const auto gau = gaue.constFind(gauNr);
        // The record is skipped and its club row stays unmatched, so an existing club of an
        // unknown district becomes a deletion candidate.
        if (gau == gaue.constEnd()) {
            line(QStringLiteral("GauNr %1 ist nicht angelegt! Der Verein %2 kann nicht angelegt-/aktualisiert werden")
                     .arg(gauNr).arg(nr), kRed);
            continue;
        }
        auto it = rows.find(nr);
        const bool isNew = it == rows.end();
        // A new code only where none is set, and only for the active season's district.
        QString passwort = isNew ? QString() : it->passwort;
        if ((passwort.trimmed().isEmpty() || passwort.trimmed() == QLatin1String("0")) && haveActive
            && gauNr == m_activeGauNr.toInt()) {
            int code = 0;
            // bounded(9999) yields 0 to 9998, and the loop repeats until the value exceeds 1000,
            // so codes lie in 1001 to 9998.
            do
                code = int(QRandomGenerator::system()->bounded(9999));
            while (code <= 1000);
            passwort = QString::number(code);
        }
        // An empty code is bound as a typed string NULL.
        const QVariant passwortValue = passwort.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(passwort);
        const QString kurz = Converted(rec[3], file.codePage);
        const int id = storeRecord({QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"), QStringLiteral("GEN_VEREINE_ID")},
                                   isNew ? nullptr : &*it, checksum,
                                   {{QStringLiteral("VEREINSNR"), nr},
                                    {QStringLiteral("VEREIN"), Converted(rec[1], file.codePage)},
                                    {QStringLiteral("GAU_ID"), *gau},
                                    {QStringLiteral("OFFLINEMELDERPASSWORT"), passwortValue}},
                                   {{QStringLiteral("KURZNAME"), kurz},
                                    {QStringLiteral("ZWEITNAME"), kurz},
                                    {QStringLiteral("SPERREN_MD"), QStringLiteral("N")},
                                    {QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("N")}});
        // The map takes the code only when the row was written, so a repeated club number in the
        // file reuses it instead of drawing another one.
        if (isNew)
            rows.insert(nr, Existing{id, checksum, passwort});
        else if (id)
            it->passwort = passwort;
        if (onCounts)
            onCounts(m_counts);
    }
    endTable(StepVereine, QStringLiteral("Vereine Neu: %1 Aktualisiert: %2 Unverändert: %3"));
}

void DBaseImport::importPaesse()
{
    beginTable(QStringLiteral("PASS"), StepPaesse);
    line(QStringLiteral("Pässe werden importieren"), kBlack);
    const DbfData &file = m_files.at(kFileNames[3]);

    const QHash<int, int> vereine =
        keyMap(QStringLiteral("SELECT VEREIN_ID, VEREINSNR FROM VEREINE WHERE VEREINSNR IS NOT NULL"), IntKey, RowId);
    QHash<int, Existing> rows = keyMap(
        QStringLiteral("SELECT PASS_ID, PASSNR, DBASECHECKSUM FROM PASS WHERE PASSNR IS NOT NULL"), IntKey, existingRow);

    for (int r = 0; r < file.records.size(); ++r) {
        record(r, int(file.records.size()));
        const QList<QByteArray> &rec = file.records[r];
        const int checksum = RecordChecksum(file.types, rec);
        const int passNr = ToInt(rec[0]);
        const int vereinsNr = ToInt(rec[2]);
        const auto verein = vereine.constFind(vereinsNr);
        if (verein == vereine.constEnd()) {
            // Still in the file: the stored pass must not be deleted as missing.
            m_passesMet.insert(passNr);
            line(QStringLiteral("VereinNr %1 ist nicht angelegt! Der Pass %2 kann nicht angelegt-/aktualisiert werden")
                     .arg(vereinsNr).arg(passNr), kRed);
            continue;
        }
        auto it = rows.find(passNr);
        const QDate born = DbfDate(rec[5]);
        // A blank or malformed birth date is stored as NULL.
        const QVariant geburt = born.isValid() ? QVariant(born) : QVariant(QMetaType(QMetaType::QDate));
        // Only the first byte of the gender field is kept.
        const QVariant geschlecht = rec[6].isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                      : QVariant(StoredText(QString::fromLatin1(rec[6].left(1))));
        try {
            const bool isNew = it == rows.end();
            const int id = storeRecord({QStringLiteral("PASS"), QStringLiteral("PASS_ID"), QStringLiteral("GEN_PASS_ID")},
                                       isNew ? nullptr : &*it, checksum,
                                       {{QStringLiteral("PASSNR"), passNr},
                                        {QStringLiteral("VEREIN_ID"), *verein},
                                        {QStringLiteral("NAMEN"), Converted(rec[3], file.codePage)},
                                        {QStringLiteral("VORNAME"), Converted(rec[4], file.codePage)},
                                        {QStringLiteral("GEBURTSDATUM"), geburt},
                                        {QStringLiteral("GESCHLECHT"), geschlecht},
                                        {QStringLiteral("MANUELLENEUANLAGE"), QStringLiteral("N")}});
            if (isNew)
                rows.insert(passNr, Existing{id, checksum, {}});
        } catch (const DbError &e) {
            // A full disk or a lost server is no fault of the record: it ends the run.
            if (e.databaseFailure())
                throw;
            // A refused record is logged and still counted as present, so the deletion step leaves
            // its stored row alone.
            m_passesMet.insert(passNr);
            line(QStringLiteral("Der Fehler ist aufgetreten bei der PassNr %1 ").arg(passNr), kRed);
        }
        if (onCounts)
            onCounts(m_counts);
    }
    endTable(StepPaesse, QStringLiteral("Pässe Neu: %1 Aktualisiert: %2 Unverändert: %3"));
}

void DBaseImport::importZweitvereine()
{
    beginTable(QStringLiteral("ZWEITVEREINE"), StepZweitvereine);
    line(QStringLiteral("Zweitvereine werden importieren"), kBlack);
    const DbfData &file = m_files.at(kFileNames[4]);

    // All three lookups are keyed by the text form of the number, so the pass and club numbers are
    // converted with QString::number before searching.
    const QHash<QString, int> paesse =
        keyMap(QStringLiteral("SELECT PASS_ID, PASSNR FROM PASS WHERE PASSNR IS NOT NULL"), TextKey, RowId);
    const QHash<QString, int> vereine =
        keyMap(QStringLiteral("SELECT VEREIN_ID, VEREINSNR FROM VEREINE WHERE VEREINSNR IS NOT NULL"), TextKey, RowId);
    const QHash<QString, int> disziplinen = keyMap(
        QStringLiteral("SELECT DISZIPLIN_ID, WETTKAMPFNR FROM DISZIPLINEN WHERE WETTKAMPFNR IS NOT NULL"), TextKey, RowId);

    auto key = [](int pass, int verein, int disziplin) {
        // The composite key is built from ids, not file numbers: pass id 12, club id 34 and
        // discipline id 5 give "12/34/5".
        return QStringLiteral("%1/%2/%3").arg(pass).arg(verein).arg(disziplin);
    };
    QHash<QString, Existing> rows = keyMap(
        QStringLiteral("SELECT ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID, DBASECHECKSUM FROM ZWEITVEREINE"),
        [&key](const PreparedStatement &q) { return key(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()); },
        [](const PreparedStatement &q) { return Existing{q.value(0).toInt(), q.value(4), {}}; });

    for (int r = 0; r < file.records.size(); ++r) {
        record(r, int(file.records.size()));
        const QList<QByteArray> &rec = file.records[r];
        const int checksum = RecordChecksum(file.types, rec);
        const int passNr = ToInt(rec[0]);
        const QString wkNr = Converted(rec[2], file.codePage);
        const auto pass = paesse.constFind(QString::number(passNr));
        // The pass, club and discipline are checked in that order, and the first one missing skips
        // the record.
        if (pass == paesse.constEnd()) {
            line(QStringLiteral("PassNr %1 ist nicht angelegt! Der Zweitverein %2 kann nicht angelegt-/aktualisiert werden")
                     .arg(passNr).arg(wkNr), kRed);
            continue;
        }
        const int vereinsNr = ToInt(rec[3]);
        const auto verein = vereine.constFind(QString::number(vereinsNr));
        if (verein == vereine.constEnd()) {
            line(QStringLiteral("VereinsNr %1 ist nicht angelegt! Der Zweitverein für PassNr %2 kann nicht angelegt-/aktualisiert werden")
                     .arg(vereinsNr).arg(passNr), kRed);
            continue;
        }
        const auto disziplin = disziplinen.constFind(wkNr);
        if (disziplin == disziplinen.constEnd()) {
            // The number is text ("1.10"): shown as it stands.
            line(QStringLiteral("WetkampfNr %1 ist nicht angelegt! Der Zweitverein für PassNr %2 kann nicht angelegt-/aktualisiert werden")
                     .arg(wkNr).arg(passNr), kRed);
            continue;
        }
        const QString k = key(*pass, *verein, *disziplin);
        auto it = rows.find(k);
        const bool isNew = it == rows.end();
        // The key columns are the only values, so an existing row only receives a new checksum and
        // match flag.
        const int id = storeRecord({QStringLiteral("ZWEITVEREINE"), QStringLiteral("ZWEITVEREIN_ID"), QStringLiteral("GEN_ZWEITVEREINE_ID")},
                                   isNew ? nullptr : &*it, checksum,
                                   {{QStringLiteral("PASS_ID"), *pass},
                                    {QStringLiteral("VEREIN_ID"), *verein},
                                    {QStringLiteral("DISZIPLIN_ID"), *disziplin}});
        if (isNew)
            rows.insert(k, Existing{id, checksum, {}});
        if (onCounts)
            onCounts(m_counts);
    }
    endTable(StepZweitvereine, QStringLiteral("Zweitvereine Neu: %1 Aktualisiert: %2 Unverändert: %3"));
}

// ---------------------------------------------------------------- deletions

namespace {

// The tables of the deletion step in its order, each with the file that names its rows.
struct DeletionTable {
    // Index into kFileNames of the file that lists this table's rows.
    int file;
    QString table;
};

// Each table comes before the tables its rows point to, so for example a pass freed by deleting
// its second-club rows can itself be deleted in the same run.
const DeletionTable kDeletionTables[] = {
    {4, QStringLiteral("ZWEITVEREINE")}, {0, QStringLiteral("DISZIPLINEN")}, {3, QStringLiteral("PASS")},
    {2, QStringLiteral("VEREINE")},      {1, QStringLiteral("GAUE")},
};

} // namespace

bool DBaseImport::confirmDeletions(const std::map<QString, int> &totals, const std::map<QString, Deletions> &done)
{
    // An empty file or a tenth of a table gone at once is more likely a wrong folder than the
    // association's will. The counts are those of the deletions just tried, so rows kept
    // because they are in use or still in the file do not count.
    QStringList reasons;
    for (const DeletionTable &t : kDeletionTables) {
        const auto it = done.find(t.table);
        const Deletions d = it == done.end() ? Deletions() : it->second;
        // Both deleted and blocked rows count. A table with neither raises no question.
        const int affected = d.deleted + d.blocked;
        if (affected == 0)
            continue;
        const QString &file = kFileNames[t.file];
        // An empty file raises a question whenever it would take rows away. Otherwise the question
        // is raised once more than a tenth goes: 60 of 500 passes gives 600 > 500, while 40 gives
        // 400 and passes silently.
        if (m_files.at(file).records.isEmpty())
            reasons.append(QStringLiteral("Die Datei %1 enthält keine Datensätze.").arg(file));
        else if (affected * 10 > totals.at(t.table))
            reasons.append(d.blocked == 0
                               ? QStringLiteral("Es würden %1 von %2 Datensätzen der Tabelle %3 gelöscht.")
                                     .arg(d.deleted).arg(totals.at(t.table)).arg(t.table)
                               : QStringLiteral("Es würden %1 von %2 Datensätzen der Tabelle %3 gelöscht und %4 gesperrt.")
                                     .arg(d.deleted).arg(totals.at(t.table)).arg(t.table).arg(d.blocked));
    }
    if (reasons.isEmpty())
        return true;
    const QString question = reasons.join(QLatin1Char('\n'))
        + QStringLiteral("\nSollen die Datensätze, die in DBase nicht enthalten sind, trotzdem gelöscht werden?");
    // Without a confirmDeletion callback the answer is no, and the deletions are rolled back.
    return confirmDeletion && confirmDeletion(question);
}

void DBaseImport::deleteMissing()
{
    // Table sizes are counted before any deletion, so the tenth is measured against the full
    // table.
    std::map<QString, int> totals;
    for (const DeletionTable &t : kDeletionTables) {
        PreparedStatement &n = m_statements.get(QStringLiteral("SELECT COUNT(*) FROM ") + t.table);
        n.execute();
        totals[t.table] = n.next() ? n.value(0).toInt() : 0;
    }
    // The deletions are tried under a savepoint: the question then names what the run really
    // deletes and blocks, and "No" takes back exactly that.
    const qsizetype linesBefore = m_protocol.size();
    m_statements.get(QStringLiteral("SAVEPOINT DBASE_LOESCHEN")).execute();
    const std::map<QString, Deletions> done = tryDeletions();
    if (confirmDeletions(totals, done)) {
        // RELEASE … ONLY drops just this savepoint and keeps its work inside the still-open
        // transaction.
        m_statements.get(QStringLiteral("RELEASE SAVEPOINT DBASE_LOESCHEN ONLY")).execute();
        return;
    }
    m_statements.get(QStringLiteral("ROLLBACK TO SAVEPOINT DBASE_LOESCHEN")).execute();
    // The protocol lines written by tryDeletions go too, so the protocol matches what the database
    // keeps.
    m_protocol.resize(linesBefore);
    line(QStringLiteral("Es wurde nichts gelöscht."), kBlue);
}

std::map<QString, DBaseImport::Deletions> DBaseImport::tryDeletions()
{
    std::map<QString, Deletions> done;

    // A refused deletion leaves the transaction usable: the database undoes that statement only.
    auto tryDelete = [this](const QString &sql, int id) {
        // Returns false when the database refuses the statement, for example because another table
        // still points at the row.
        try {
            m_statements.get(sql).setParam(QStringLiteral("ID"), id).execute();
            return true;
        } catch (const DbError &e) {
            // Only a refusal means the row is in use.
            if (e.databaseFailure())
                throw;
            return false;
        }
    };
    auto used = [this](const QString &sql, int id) {
        PreparedStatement &q = m_statements.get(sql);
        q.setParam(QStringLiteral("ID"), id).execute();
        // True when the query yields any row at all.
        return q.next();
    };

    struct Row {
        int id;
        // Up to five extra columns per row; rowsOf copies only as many as its columns argument
        // says.
        QVariant a, b, c, d, e;
    };
    auto rowsOf = [this](const QString &sql, int columns) {
        QList<Row> rows;
        PreparedStatement &q = m_statements.get(sql);
        q.execute();
        while (q.next()) {
            Row r{q.value(0).toInt(), {}, {}, {}, {}, {}};
            QVariant *cells[] = {&r.a, &r.b, &r.c, &r.d, &r.e};
            for (int i = 1; i <= columns; ++i)
                *cells[i - 1] = q.value(i);
            rows.append(r);
        }
        return rows;
    };

    // The pass is joined with LEFT OUTER JOIN, so a second-club row without its pass is still
    // listed, with empty pass fields.
    for (const Row &r : rowsOf(QStringLiteral("SELECT Z.ZWEITVEREIN_ID, P.PASSNR, P.NAMEN, P.VORNAME, D.WETTKAMPFNR, V.VEREIN "
                                              "FROM ZWEITVEREINE Z JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = Z.DISZIPLIN_ID) "
                                              "JOIN VEREINE V ON (V.VEREIN_ID = Z.VEREIN_ID) "
                                              "LEFT OUTER JOIN PASS P ON (P.PASS_ID = Z.PASS_ID) WHERE Z.DBASEABGLEICH = 'N'"),
                               5)) {
        if (tryDelete(QStringLiteral("DELETE FROM ZWEITVEREINE WHERE ZWEITVEREIN_ID = :ID"), r.id)) {
            // operator[] creates the table's entry at zero on its first use.
            ++done[QStringLiteral("ZWEITVEREINE")].deleted;
            line(QStringLiteral("Der Zweitvereinseintrag für %1-%2,%3 -%4 -%5 wurde gelöscht. Er ist in der DBase-Datei nicht enthalten")
                     .arg(IntText(r.a), r.b.toString(), r.c.toString(), r.d.toString(), r.e.toString()), kBlue);
        } else {
            line(QStringLiteral("Der Zweitvereinseintrag für %1-%2,s ist in der DBase-Datei nicht enthalten, kann jedoch nicht gelöcht werden. Er ist in Verwendung")
                     .arg(IntText(r.a), r.b.toString()), kBlue);
        }
    }

    for (const Row &r : rowsOf(QStringLiteral("SELECT DISZIPLIN_ID, WETTKAMPFNR FROM DISZIPLINEN WHERE DBASEABGLEICH = 'N'"), 1)) {
        if (tryDelete(QStringLiteral("DELETE FROM DISZIPLINEN WHERE DISZIPLIN_ID = :ID"), r.id)) {
            ++done[QStringLiteral("DISZIPLINEN")].deleted;
            line(QStringLiteral("Die Disziplin %1 wurde gelöscht. Sie ist in der DBase-Datei nicht enthalten").arg(r.a.toString()), kBlue);
        } else {
            line(QStringLiteral("Die Disziplin %1 ist in der DBase-Datei nicht enthalten, kann jedoch nicht gelöcht werden. Sie ist in Verwendung")
                     .arg(r.a.toString()), kBlue);
        }
    }

    // A pass with results or second clubs is kept (blocked instead): the results name it.
    for (const Row &r : rowsOf(QStringLiteral("SELECT PASS_ID, PASSNR FROM PASS WHERE DBASEABGLEICH = 'N' AND MANUELLENEUANLAGE = 'N'"), 1)) {
        const int passNr = r.a.toInt();
        // Passes counted as present during the import are left alone here.
        if (!r.a.isNull() && m_passesMet.contains(passNr))
            continue;
        const bool inUse = used(QStringLiteral("SELECT FIRST 1 1 FROM ERGEBNISMELDUNG WHERE PASS_ID = :ID"), r.id)
            || used(QStringLiteral("SELECT FIRST 1 1 FROM ZWEITVEREINE WHERE PASS_ID = :ID"), r.id);
        if (!inUse && tryDelete(QStringLiteral("DELETE FROM PASS WHERE PASS_ID = :ID AND MANUELLENEUANLAGE = 'N'"), r.id)) {
            ++done[QStringLiteral("PASS")].deleted;
            line(QStringLiteral("Die PassNr %1 wurde gelöst, denn sie war nicht in der DBase-Datei enthalten").arg(IntText(r.a)), kBlue);
        } else if (!r.a.isNull() && blockPass(passNr)) {
            ++done[QStringLiteral("PASS")].blocked;
        }
    }

    // Clubs and districts with DBASEABGLEICH 'N' are attempted here. Clubs are filtered to
    // MANUELLENEUANLAGE 'N'; districts have no such filter.
    for (const Row &r : rowsOf(QStringLiteral("SELECT VEREIN_ID, VEREINSNR, VEREIN FROM VEREINE WHERE DBASEABGLEICH = 'N' AND MANUELLENEUANLAGE = 'N'"), 2)) {
        if (tryDelete(QStringLiteral("DELETE FROM VEREINE WHERE VEREIN_ID = :ID AND MANUELLENEUANLAGE = 'N'"), r.id)) {
            ++done[QStringLiteral("VEREINE")].deleted;
            line(QStringLiteral("Der Verein %1-%2 wurde gelöscht. Er ist in der DBase-Datei nicht enthalten").arg(IntText(r.a), r.b.toString()), kBlue);
        } else {
            line(QStringLiteral("Der Verein %1-%2 ist in der DBase-Datei nicht enthalten, kann jedoch nicht gelöcht werden. Er ist in Verwendung")
                     .arg(IntText(r.a), r.b.toString()), kBlue);
        }
    }

    // Clubs made by hand and seasons still point at their district.
    for (const Row &r : rowsOf(QStringLiteral("SELECT GAU_ID, GAUNR, GAU FROM GAUE WHERE DBASEABGLEICH = 'N'"), 2)) {
        const bool inUse = used(QStringLiteral("SELECT FIRST 1 1 FROM VEREINE WHERE GAU_ID = :ID"), r.id)
            || used(QStringLiteral("SELECT FIRST 1 1 FROM SAISONEN WHERE GAU_ID = :ID"), r.id);
        // A district still referenced by clubs or seasons is never tried, so it is reported as in
        // use.
        if (!inUse && tryDelete(QStringLiteral("DELETE FROM GAUE WHERE GAU_ID = :ID"), r.id)) {
            ++done[QStringLiteral("GAUE")].deleted;
            line(QStringLiteral("Der Gau %1-%2 wurde gelöscht. Er ist in der DBase-Datei nicht enthalten").arg(IntText(r.a), r.b.toString()), kBlue);
        } else {
            line(QStringLiteral("Der Gau %1-%2 ist in der DBase-Datei nicht enthalten, kann jedoch nicht gelöcht werden. Er ist in Verwendung")
                     .arg(IntText(r.a), r.b.toString()), kBlue);
        }
    }
    return done;
}

bool DBaseImport::blockPass(int passNr)
{
    // Each pass number is blocked at most once. The result tells the caller whether a new entry
    // was written.
    PreparedStatement &exists = m_statements.get(QStringLiteral("SELECT FIRST 1 1 FROM GESPERRTEPAESSE WHERE PASSNR = :ID"));
    exists.setParam(QStringLiteral("ID"), passNr).execute();
    if (exists.next())
        return false;
    m_statements.get(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (:KEY, :ID, :GRUND)"))
        .setParam(QStringLiteral("KEY"), nextKey(QStringLiteral("GEN_GESPERRTEPAESSE_ID")))
        .setParam(QStringLiteral("ID"), passNr)
        .setParam(QStringLiteral("GRUND"), QStringLiteral("PassNr nicht in DBase enthalten!"))
        .execute();
    line(QStringLiteral("Die PassNr %1 wurde geperrt, denn sie war nicht in der DBase-Datei enthalten").arg(passNr), kBlue);
    return true;
}
