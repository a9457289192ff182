#pragma once

// Import of the result-report files of every season's import folder into the pool tables
// IMPORTMLDHEADER and IMPORTMELDUNG, with its protocol. No widgets: the pool window runs it
// and shows the protocol; tests drive it directly.

#include "MldFormat.h"
#include "PreparedStatement.h"
#include "RtfWriter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Connection;

class MldImport
{
public:
    // What became of one file.
    enum class FileResult {
        Imported,    // in the pool and archived
        OlderResend, // an older send of a stored report: archived, the pool unchanged
        Rejected,    // the pool unchanged, the file stays in the folder
    };

    // Caption of the progress display while a folder is read.
    static const QString kProgressCaption;
    // A larger file is no result report; it is rejected unread.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    explicit MldImport(Connection &connection, const QString &importRoot = ImportRoot());
    ~MldImport();
    MldImport(const MldImport &) = delete;
    MldImport &operator=(const MldImport &) = delete;

    // The program folder's "OfflineImport", with a closing separator.
    static QString ImportRoot();
    // Season name and sport year with everything but 0-9, A-Z, a-z removed.
    static QString SeasonFolderName(const QString &bezeichnung, const QVariant &sportjahr);

    // The whole run: clears the protocol, reads every season's folder, then runs `afterImport`
    // (the transfer; its answer is the number transferred), appends the totals and saves the
    // protocol. The first error of the season loop or of `afterImport` is thrown after the
    // protocol was saved, or could not be.
    // Returns the number of files moved to the archive.
    int ImportRun(const std::function<int()> &afterImport = {});

    // One season folder in one transaction, each file under a savepoint: a fault anywhere in a
    // file leaves the pool as it was before that file. Files are archived only once the
    // transaction is committed; a failed commit leaves every file in the folder and says so in
    // the protocol. Returns the number of files moved to the archive.
    int ImportMLDFiles(const QString &folder);

    // Inside the folder's transaction. Returns the new pool header's key, 0 on failure;
    // `olderResend` tells that a newer send of the report is already stored.
    int ImportMLDHeader(const QString &fileName, const QString &line, bool &olderResend, int &durchgang);
    bool ImportMLDLine(const QString &fileName, const QString &line, int headerId, int lineNo);
    // Moves a processed file to its season folder's "Archiv/<round>/", under a free name.
    bool ArchiveMLDFile(const QString &path, int durchgang);

    void WriteError(const QString &text);
    const QList<RtfLine> &protocol() const { return m_protocol; }
    QStringList protocolTexts() const;
    void clearProtocol() { m_protocol.clear(); }
    QString protocolFile() const;
    // Throws AppError when the file cannot be written.
    void SaveProtocol() const;

    // Told the position 0..100 while a folder is read, -1 when done.
    void setProgress(std::function<void(int)> progress) { m_progress = std::move(progress); }

private:
    // One file under its savepoint; gives back the round for the archive.
    FileResult ImportMLDFile(const QString &folder, const QString &fileName, int &durchgang);

    struct Pairing {
        QVariant heimVereinsNr, gastVereinsNr;
        int heimMannschaftId = 0, gastMannschaftId = 0;
    };
    struct StoredHeader {
        int id = 0;
        QVariant sendeId;
        QString bemerkung;
    };

    bool ExistWettkampf(int wettkampfId, Pairing &pairing);
    bool ExistImportHeader(int wettkampfId, int vereinsNr, const QString &ergebnisTyp, StoredHeader &stored);
    bool ExistPassNr(int passNr);
    // Which side the sending club played; empty with a protocol line when neither. A club
    // that plays both sides sends as the home side unless the file names the guest team.
    QString SenderSide(const MldHeader &header, const Pairing &pairing, const QString &fileName);

    Connection &m_connection;
    QString m_importRoot;
    QList<RtfLine> m_protocol;
    std::function<void(int)> m_progress;
    QSet<int> m_passNumbers;
    bool m_passNumbersLoaded = false;
    PreparedStatements m_statements;
};
