/*
 * Helpers and a session for the message board. The free functions find the local and server
 * folders, check server names before they become local file names, and derive the next message
 * number from a listing. MessageBoardSession wraps the FtpClient and keeps the last listing in
 * m_listing. Indexes passed to fetch and remove refer to that listing. For this reason every
 * operation that changes the server folder changes into it first and lists it again afterwards, so
 * the indexes match the folder as it is now.
 */
#include "MessageBoard.h"

#include "Errors.h"
#include "Wexllib.h"

#include <QDir>
#include <QFileInfo>

QString LocalMessageFolder()
{
    const QString folder = ExeDir() + QStringLiteral("/Nachrichten");
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
    return folder;
}

QString ServerMessageFolder(const QString &dataFtpRoot)
{
    QString folder = dataFtpRoot + QStringLiteral("Nachrichten/");
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

qint64 MessageNumber(const QString &name)
{
    // Count the leading digits. For example, "0012_7.rtf" has four and gives 12, and "12345_3.rtf"
    // has five and gives 12345.
    qsizetype digits = 0;
    while (digits < name.size() && name.at(digits) >= QLatin1Char('0') && name.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits >= 4) {
        // A run longer than any count of messages is no message number.
        return digits <= 9 ? name.left(digits).toLongLong() : 0;
    }
    // With fewer than four leading digits, the first four characters must parse as a whole. "12"
    // gives 12, while "12ab" or "ab12" gives 0.
    bool ok = false;
    const int number = name.left(4).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

QString NextMessageName(const QList<FtpEntry> &listing, int vereinNr)
{
    qint64 largest = 0;
    for (const FtpEntry &entry : listing)
        largest = std::max(largest, MessageNumber(entry.name));
    // The largest number over the listing plus one, zero-padded to four digits. For example,
    // largest 12 and club 7 give "0013_7". An empty listing gives "0001_7".
    return QStringLiteral("%1_%2").arg(largest + 1, 4, 10, QLatin1Char('0')).arg(vereinNr);
}

QString LocalMessageName(const FtpEntry &entry)
{
    const QString &name = entry.name;
    if (!entry.isFile() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    // Catches any name that the character checks let through but that QFileInfo would not keep as
    // a bare file name.
    if (QFileInfo(name).fileName() != name)
        return {};
    return name;
}

void MessageBoardSession::login(FtpAccount account, const QString &serverFolder)
{
    // Passive mode is switched off whatever the account says, because this is a copy taken by
    // value.
    account.passive = false;
    m_client.setAccount(account);
    m_folder = serverFolder;
    m_listing.clear();
    m_client.connect();
    listServer();
}

void MessageBoardSession::logout()
{
    if (m_client.isConnected())
        m_client.disconnect();
    m_listing.clear();
}

void MessageBoardSession::enterFolder()
{
    // A relative root stays relative to the folder the login led to, however often it is entered.
    m_client.changeDirFromLogin(m_folder);
}

const QList<FtpEntry> &MessageBoardSession::listServer()
{
    enterFolder();
    m_listing = m_client.list();
    return m_listing;
}

const FtpEntry *MessageBoardSession::entry(int index) const
{
    return index >= 0 && index < m_listing.size() ? &m_listing.at(index) : nullptr;
}

QString MessageBoardSession::fetch(int index, const QString &localFolder)
{
    const FtpEntry *listed = entry(index);
    if (!m_client.isConnected() || !listed || !listed->isFile())
        return {};
    const QString name = LocalMessageName(*listed);
    if (name.isEmpty()) {
        // Control characters become '?' so the error text shows only printable characters.
        QString shown = listed->name;
        for (QChar &c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('?');
        throw AppError(QStringLiteral("Der Dateiname \"%1\" vom Server ist kein gültiger Name einer Nachricht.").arg(shown));
    }
    const QString path = localFolder + QLatin1Char('/') + name;
    enterFolder();
    // The download uses the server's name, while the local copy is saved under the checked name.
    // Listing again afterwards refreshes the listing that the indexes refer to.
    m_client.download(listed->name, path);
    listServer();
    return path;
}

bool MessageBoardSession::remove(int index)
{
    const FtpEntry *listed = entry(index);
    if (!m_client.isConnected() || !listed || !listed->isFile())
        return false;
    enterFolder();
    m_client.remove(listed->name);
    listServer();
    return true;
}

void MessageBoardSession::upload(const QString &localFolder, const QString &name)
{
    enterFolder();
    m_client.upload(localFolder + QLatin1Char('/') + name, name);
}

QString MessageBoardSession::send(int vereinNr, const QString &localFolder, const FileWriter &writeText,
                                  const FileWriter &writePicture)
{
    if (!m_client.isConnected())
        return {};
    // Listing first means the new number counts messages sent by others since the last listing.
    listServer();
    const QString base = NextMessageName(m_listing, vereinNr);
    const QString text = base + QStringLiteral(".rtf");
    writeText(localFolder + QLatin1Char('/') + text);
    upload(localFolder, text);
    if (writePicture) {
        const QString picture = base + QStringLiteral(".png");
        writePicture(localFolder + QLatin1Char('/') + picture);
        upload(localFolder, picture);
    }
    listServer();
    return base;
}
