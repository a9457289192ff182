/*
 * Fetches result reports from a mail server and stores their attachments below the import root, in
 * one folder per season. Run connects, counts the messages and passes the count to
 * ErgebnismeldungenAbrufen. That method first reads every message's headers into m_pool. A second
 * pass then deletes messages that fail the subject and sender check, leaves unreadable or
 * unmatched ones on the server with a log line, and saves the rest. SaveMessageAttachments writes
 * the files, unpacks ZIP archives, and deletes a message only when nothing was rejected and
 * deleteFetched is set.
 */
#include "MeldungenDownload.h"

#include "Errors.h"
#include "LoadedLibrary.h"
#include "NetError.h"
#include "TextFiles.h"
#include "Wexllib.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

const QString MeldungenDownload::kZipPassword = QStringLiteral("!7e18fa?");

namespace {
// Wraps the text in double quotes after passing it through HeaderSafeText, so a log line shows
// where a sender or subject begins and ends.
QString Quoted(const QString &text)
{
    return QLatin1Char('"') + HeaderSafeText(text) + QLatin1Char('"');
}

QString Described(const TmsgPool &message)
{
    return QStringLiteral("Absender %1, Betreff %2").arg(Quoted(message.head.from), Quoted(message.head.subject));
}
} // namespace

MeldungenDownload::MeldungenDownload(const QString &importRoot)
    : m_importRoot(importRoot)
{
    // Without the slash, m_importRoot + folder would run the two names together: "C:/Import"
    // becomes "C:/Import/".
    if (!m_importRoot.endsWith(QLatin1Char('/')))
        m_importRoot += QLatin1Char('/');
}

// Semicolons, commas and CR become spaces and LF is dropped, so "A,B;C\r\n" gives "A B C ". A name
// therefore cannot add fields to a comma-separated entry.
QString MeldungenDownload::StringCleaner(const QString &text)
{
    QString out;
    for (QChar ch : text) {
        if (ch == QLatin1Char(';') || ch == QLatin1Char(',') || ch == QLatin1Char('\r'))
            out.append(QLatin1Char(' '));
        else if (ch != QLatin1Char('\n'))
            out.append(ch);
    }
    return out;
}

QString MeldungenDownload::SeasonEntry(const QString &bezeichnung, const QVariant &wettkampfNr, int sportjahr)
{
    // The name is cleaned but the number is not; "Kreis, Nord", 7 and 10 give "[Kreis
    // Nord,7,10]".
    return QStringLiteral("[%1,%2,%3]").arg(StringCleaner(bezeichnung), wettkampfNr.toString()).arg(sportjahr);
}

bool MeldungenDownload::FindSeasonFolder(const QStringList &entries, const QString &subject, QString &folder)
{
    TFields subjectFields;
    // An entry matches when its second and third comma fields equal the subject's fourth and
    // fifth. The folder is then built from the entry's first and third fields, with everything but
    // letters and digits removed.
    SplitFields(subject, subjectFields, QLatin1Char(','));
    for (const QString &entry : entries) {
        TFields entryFields;
        SplitFields(entry, entryFields, QLatin1Char(','));
        // Fields count from 1 in the rule, from 0 in the array.
        if (entryFields[1] == subjectFields[3] && entryFields[2] == subjectFields[4]) {
            folder = AlphaNumOnly(entryFields[0] + entryFields[2]);
            return true;
        }
    }
    return false;
}

bool MeldungenDownload::IsGenuine(const ParsedMail &head, const QString &validSubject, const QString &validSender)
{
    // Both checks are prefix matches, so a longer subject or sender that starts with the expected
    // text is accepted.
    return head.subject.startsWith(validSubject) && head.from.startsWith(validSender);
}

QString MeldungenDownload::ReportFileName(const QString &name)
{
    // Keeps only the part after the last forward or back slash, so "..\\x\\report.mld" gives
    // "report.mld". A blank name, ".", "..", a control character or a colon gives an empty string,
    // which every caller treats as a rejection.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString base = name.mid(slash + 1);
    if (base.trimmed().isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    for (QChar ch : base)
        if (ch.category() == QChar::Other_Control || ch == QLatin1Char(':'))
            return {};
    return base;
}

void MeldungenDownload::DisplayMsg(const QString &text)
{
    if (display)
        display(text);
}

void MeldungenDownload::Log(const QString &text)
{
    if (log)
        log(text);
}

void MeldungenDownload::Run(const MailboxAccount &account)
{
    // Closes any session left from an earlier Run before the new connection is opened.
    m_client.quit();
    m_client.setCaFile(account.caFile);
    try {
        m_client.connect(account.host, account.port, account.user, account.password);
        DisplayMsg(QStringLiteral("Verbunden"));
        MsgCount = m_client.stat();
        if (MsgCount < 1) {
            DisplayMsg(QStringLiteral("Es liegen keine Ergebnismeldungen auf dem Server"));
        } else {
            DisplayMsg(QStringLiteral("%1 Ergebnismeldung(en) liegen auf dem Server").arg(MsgCount));
            ErgebnismeldungenAbrufen(MsgCount);
        }
    } catch (...) {
        // On any failure the pool is emptied and the connection closed, and the original error
        // reaches the caller unchanged.
        m_pool.clear();
        m_client.quit();
        throw;
    }
    m_client.quit();
}

void MeldungenDownload::ErgebnismeldungenAbrufen(int count)
{
    m_pool.clear();
    for (int i = 1; i <= count; ++i) {
        DisplayMsg(QStringLiteral("Kopfzeilen abrufen %1 von %2").arg(i).arg(count));
        TmsgPool message;
        message.MsgNo = i;
        try {
            // Fetches only the headers, with zero body lines. Network and library errors abort the
            // whole download; any other AppError marks just this message as unreadable.
            message.head = ParseMail(m_client.top(i, 0));
            message.Invalid = !IsGenuine(message.head, validSubject, validSender);
        } catch (const NetError &) {
            throw;
        } catch (const LibraryError &) {
            // No message is readable without the library: the download stops and names it.
            throw;
        } catch (const AppError &) {
            message.Unreadable = true;
        }
        m_pool.append(message);
    }
    // Decisions are made only after every header has been read, one message at a time.
    for (const TmsgPool &message : std::as_const(m_pool)) {
        if (message.Unreadable) {
            Log(QStringLiteral("Nachricht %1 bleibt auf dem Server: Die Kopfzeilen sind nicht lesbar.").arg(message.MsgNo));
        } else if (message.Invalid) {
            DisplayMsg(QStringLiteral("Lösche Nachricht %1").arg(message.MsgNo));
            remove(message, QStringLiteral("keine Ergebnismeldung"));
        } else {
            QString folder;
            if (FindSeasonFolder(seasonEntries, message.head.subject, folder)) {
                SaveMessageAttachments(message, folder);
            } else {
                DisplayMsg(QStringLiteral("Überspringe Nachricht %1").arg(message.MsgNo));
                Log(QStringLiteral("Nachricht %1 bleibt auf dem Server: keine gewählte Saison (%2)")
                        .arg(message.MsgNo)
                        .arg(Described(message)));
            }
        }
    }
    // The pool lives only for one call and is empty again afterwards.
    m_pool.clear();
    DisplayMsg(QStringLiteral("Alle Ergebnismeldungen abgerufen"));
}

void MeldungenDownload::remove(const TmsgPool &message, const QString &why)
{
    m_client.remove(message.MsgNo);
    Log(QStringLiteral("Nachricht %1 gelöscht (%2): %3").arg(message.MsgNo).arg(why, Described(message)));
}

bool MeldungenDownload::SaveMessageAttachments(const TmsgPool &message, const QString &folder)
{
    DisplayMsg(QStringLiteral("Importiere Nachricht %1").arg(message.MsgNo));
    QString missing;
    QList<MailAttachment> attachments;
    // The size is checked before the retrieval, so an oversized message is never downloaded and
    // stays on the server.
    if (m_client.size(message.MsgNo) > kMaxMessageSize) {
        missing = QStringLiteral("Die Nachricht ist zu groß.");
    } else {
        try {
            attachments = ParseMail(m_client.retrieve(message.MsgNo)).attachments;
        } catch (const NetError &) {
            throw;
        } catch (const LibraryError &) {
            throw;
        } catch (const AppError &e) {
            missing = e.message();
        }
    }
    // missing holds the latest reason for a rejection; any reason keeps the whole message on the
    // server.
    const QString target = m_importRoot + folder;
    for (const MailAttachment &attachment : std::as_const(attachments)) {
        const QString name = ReportFileName(attachment.mailName);
        if (name.isEmpty()) {
            Log(QStringLiteral("Anhang %1 abgelehnt: ungültiger Dateiname").arg(Quoted(attachment.mailName)));
            missing = QStringLiteral("Ein Anhang wurde abgelehnt.");
            continue;
        }
        if (attachment.data.size() > kMaxAttachmentSize) {
            Log(QStringLiteral("Anhang %1 abgelehnt: zu groß").arg(Quoted(name)));
            missing = QStringLiteral("Ein Anhang wurde abgelehnt.");
            continue;
        }
        // The folder is created only once an attachment has passed both checks, so a message
        // without acceptable attachments leaves no empty folder.
        QDir().mkpath(target);
        const QString path = UniqueFileName(target + QLatin1Char('/') + name);
        // Written aside and renamed: the import never reads half a file.
        if (!WriteFileAtomic(path, attachment.data)) {
            Log(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path)));
            missing = QStringLiteral("Ein Anhang konnte nicht gespeichert werden.");
            continue;
        }
        Log(QStringLiteral("Gespeichert: %1").arg(QDir::toNativeSeparators(path)));
        // The suffix test ignores case. A failed unpack is only logged and does not keep the
        // message on the server.
        if (QFileInfo(path).suffix().toUpper() == QLatin1String("ZIP"))
            UnpackArchive(path);
    }
    DisplayMsg(QStringLiteral("Lösche Nachricht %1").arg(message.MsgNo));
    if (!missing.isEmpty()) {
        Log(QStringLiteral("Nachricht %1 bleibt auf dem Server: %2").arg(message.MsgNo).arg(missing));
        return false;
    }
    if (deleteFetched)
        remove(message, QStringLiteral("abgeholt"));
    return true;
}

bool MeldungenDownload::UnpackArchive(const QString &zipPath)
{
    // Entries are unpacked flat next to the archive; ReportFileName strips the paths, so
    // "a/b/x.mld" becomes "x.mld".
    const QString folder = QFileInfo(zipPath).absolutePath();
    try {
        ZipReader zip(zipPath);
        zip.setPassword(kZipPassword);
        struct Unpacked {
            QString name;
            QByteArray data;
        };
        QList<Unpacked> files;
        qint64 total = 0;
        for (int i = 0; i < zip.entries().size(); ++i) {
            const ZipEntry &entry = zip.entries()[i];
            if (entry.folder)
                continue;
            const QString name = ReportFileName(entry.name);
            if (name.isEmpty())
                throw ZipError(QStringLiteral("unzulässiger Name %1").arg(Quoted(entry.name)));
            // The entry count, the size of each entry and the running total are all checked before
            // that entry is read. Breaking any limit rejects the whole archive.
            if (files.size() >= kMaxZipEntries)
                throw ZipError(QStringLiteral("zu viele Einträge"));
            if (entry.size > kMaxZipEntrySize || (total += entry.size) > kMaxZipTotalSize)
                throw ZipError(QStringLiteral("%1 ist zu groß").arg(Quoted(entry.name)));
            // Everything is read (and its check sum tested) before anything is written.
            files.append({name, zip.read(i, kMaxZipEntrySize)});
        }
        // A file already there keeps its content under a free name; the unpacked one takes the name.
        for (const Unpacked &file : std::as_const(files)) {
            const QString existing = folder + QLatin1Char('/') + file.name;
            // The archive itself is never moved aside, even when an entry has the same name.
            if (QFileInfo::exists(existing) && QFileInfo(existing) != QFileInfo(zipPath)
                && !QFile::rename(existing, UniqueFileName(existing)))
                throw ZipError(QStringLiteral("Die Datei %1 kann nicht umbenannt werden.").arg(QDir::toNativeSeparators(existing)));
        }
        for (const Unpacked &file : std::as_const(files)) {
            const QString path = UniqueFileName(folder + QLatin1Char('/') + file.name);
            if (!WriteFileAtomic(path, file.data))
                throw ZipError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path)));
            Log(QStringLiteral("Entpackt: %1").arg(QDir::toNativeSeparators(path)));
        }
    } catch (const AppError &e) {
        Log(QStringLiteral("ZIP-Datei %1 nicht entpackt: %2").arg(QDir::toNativeSeparators(zipPath), e.message()));
        return false;
    }
    // The archive is deleted only after every entry has been written.
    QFile::remove(zipPath);
    return true;
}
