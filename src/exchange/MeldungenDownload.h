#pragma once

// Download of the result-report mails of the clubs' companion program from a POP3 mailbox into
// the season folders of the import root. No widgets: the download window runs it and shows the
// step line and the log; tests drive it directly.

#include "MimeMail.h"
#include "Pop3Client.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct MailboxAccount {
    QString host;
    int port = 0;
    QString user;
    QString password;
    // Certificates to trust instead of the system's; empty in the program.
    QString caFile;
};

// One message of the mailbox during a run.
struct TmsgPool {
    int MsgNo = 0;
    // Not a genuine report mail.
    bool Invalid = false;
    // Its headers could not be read: such a mail is neither fetched nor deleted.
    bool Unreadable = false;
    ParsedMail head;
};

class MeldungenDownload
{
public:
    // The companion program encrypts its ZIP attachments with this; part of its format, no secret.
    static const QString kZipPassword;
    static constexpr qint64 kMaxMessageSize = 32 * 1024 * 1024;
    static constexpr qint64 kMaxAttachmentSize = 16 * 1024 * 1024;
    static constexpr int kMaxZipEntries = 100;
    static constexpr qint64 kMaxZipEntrySize = 16 * 1024 * 1024;
    static constexpr qint64 kMaxZipTotalSize = 64 * 1024 * 1024;

    explicit MeldungenDownload(const QString &importRoot);

    // The season entry of the check list: "[name,discipline number,sport year]".
    static QString SeasonEntry(const QString &bezeichnung, const QVariant &wettkampfNr, int sportjahr);
    // ";", "," and CR become blanks, LF disappears.
    static QString StringCleaner(const QString &text);
    // The season folder of the first entry whose discipline number and sport year the subject carries.
    static bool FindSeasonFolder(const QStringList &entries, const QString &subject, QString &folder);
    // Subject and sender begin with the required texts (exact, case-sensitive; empty matches all).
    static bool IsGenuine(const ParsedMail &head, const QString &validSubject, const QString &validSender);
    // The base name of a name from a mail or an archive; empty when it must be refused.
    static QString ReportFileName(const QString &name);

    // Checked season entries of the run.
    QStringList seasonEntries;
    QString validSubject;
    QString validSender;
    // Delete the fetched report mails on the server.
    bool deleteFetched = true;

    // The step line; the caller lets the event loop run in it.
    std::function<void(const QString &text)> display;
    // What the run did that the user may want to look up: saved files, deletions, refusals.
    std::function<void(const QString &text)> log;

    // One run on one connection: login, STAT, the per-message work, QUIT. An error ends the
    // connection with QUIT and is thrown on.
    void Run(const MailboxAccount &account);
    void ErgebnismeldungenAbrufen(int count);
    // Saves the attachments of one genuine mail and deletes it when wanted; false when not
    // everything could be saved (the mail then stays on the server).
    bool SaveMessageAttachments(const TmsgPool &message, const QString &folder);
    // Unpacks an archive beside itself; on success the archive is deleted.
    bool UnpackArchive(const QString &zipPath);

    int MsgCount = 0;
    Pop3Client &client() { return m_client; }

private:
    void DisplayMsg(const QString &text);
    void Log(const QString &text);
    void remove(const TmsgPool &message, const QString &why);

    QString m_importRoot;
    Pop3Client m_client;
    QList<TmsgPool> m_pool;
};
