/*
 * Drives an FTP session through a CurlSession, with each operation following the same path. It
 * builds an ftp URL from the account host, the current folder names and an optional file name.
 * Then run prepares a fresh request, lets the caller's setup lambda add its options and performs
 * it. The current folder is kept as a list of names plus a root flag and is only replaced after a
 * request succeeded, so a failed change leaves it as it was. Each line sent to the server passes
 * through follow, which records the last folder command so that a refused folder can be named in
 * the error. TLS is tried first; a failed handshake switches the client to plain FTP and repeats
 * the request once.
 */
#include "FtpClient.h"

#include "NetError.h"
#include "TextFiles.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {
// Hosts and names from settings or listings must not change what the URL addresses.
QString CheckedHostUrl(const QString &scheme, const QString &host, int port)
{
    QUrl url;
    url.setScheme(scheme);
    // StrictMode refuses host text that lenient parsing would accept, so the check below can turn
    // such a host into a NoConnection error.
    url.setHost(host.trimmed(), QUrl::StrictMode);
    // A port of zero or less becomes -1, which leaves the port out of the URL so the scheme's
    // default is used.
    url.setPort(port > 0 ? port : -1);
    // The host is trimmed before the empty test, so a host of only spaces is refused rather than
    // producing a URL without a host.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw NetError(NetService::Ftp, NetFailure::NoConnection, QStringLiteral("Ungültiger Servername: %1").arg(host));
    return url.toString(QUrl::FullyEncoded);
}

QString Segment(const QString &name)
{
    // Every character outside the unreserved set is percent-encoded, '/', '%' and ';' included, so
    // a name stays exactly one path segment: "a b" becomes "a%20b". The encoded bytes are ASCII,
    // so fromLatin1 keeps them unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString DecodeListing(const QByteArray &bytes)
{
    // Listings are read as UTF-8 first; if any byte sequence is not valid UTF-8, the whole listing
    // is read again as Latin-1, which maps every byte to a character.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}
} // namespace

FtpClient::FtpClient()
{
    // Server replies are ignored; only commands the client sends go to follow, which tracks them
    // for refusedFolder.
    m_session.onDialogue = [this](bool incoming, const QString &line) {
        if (!incoming)
            follow(line);
    };
}

void FtpClient::follow(const QString &sent)
{
    // The verb is the first word, upper-cased so lowercase commands match too; the argument is
    // everything after the first space, inner spaces included, so "CWD my folder" gives "my
    // folder".
    const QString verb = sent.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString argument = sent.section(QLatin1Char(' '), 1);
    // After "CWD /", "CWD a" and "CWD b" m_entered is 2: the absolute change resets the count and
    // each relative change adds one.
    if (verb == QLatin1String("CWD")) {
        // libcurl starts a path at the root or at the login folder with one absolute change.
        m_entered = argument.startsWith(QLatin1Char('/')) ? 0 : m_entered + 1;
    } else if (verb != QLatin1String("MKD") && verb != QLatin1String("XMKD") && verb != QLatin1String("LIST")
               && verb != QLatin1String("NLST") && verb != QLatin1String("MLSD")) {
        // Other commands such as RETR or STOR leave the record untouched, so a failure still
        // points at the last folder command.
        return;
    }
    // MKD, XMKD and the listing commands are recorded without touching m_entered.
    m_folderCommand = verb;
    m_folderArgument = argument;
}

QString FtpClient::refusedFolder(const QStringList &folders, bool absolute) const
{
    QStringList path = folders;
    // After a CWD the refused folder is the one just entered. With m_entered 0 it is the absolute
    // argument itself; otherwise it is the first m_entered names, so folders a, b, c with
    // m_entered 2 give "a/b", or "/a/b" when absolute.
    if (m_folderCommand == QLatin1String("CWD")) {
        if (m_entered == 0)
            return m_folderArgument;
        path = folders.mid(0, m_entered);
    } else if (m_folderCommand.endsWith(QLatin1String("MKD"))) {
        path.append(m_folderArgument);
    }
    const QString joined = path.join(QLatin1Char('/'));
    return absolute ? QLatin1Char('/') + joined : joined;
}

void FtpClient::setAccount(const FtpAccount &account)
{
    m_account = account;
}

QString FtpClient::baseUrl() const
{
    return CheckedHostUrl(QStringLiteral("ftp"), m_account.host, m_account.port);
}

QString FtpClient::folderUrl(const QStringList &folders, bool absolute) const
{
    QString url = baseUrl() + QLatin1Char('/');
    // "%2F/" makes the path start at the server's root: the first CWD is "CWD /".
    if (absolute)
        url += QStringLiteral("%2F/");
    for (const QString &folder : folders)
        url += Segment(folder) + QLatin1Char('/');
    return url;
}

QString FtpClient::fileUrl(const QStringList &folders, bool absolute, const QString &name) const
{
    // The name is checked before it is encoded, so a bad name throws before any request is
    // prepared.
    checkName(name);
    return folderUrl(folders, absolute) + Segment(name);
}

void FtpClient::checkName(const QString &name)
{
    // Empty names, "." and "..", any '/', every C0 control character and DEL are refused, so a
    // name can only address one entry of the current folder.
    const bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/'))
        || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    if (bad)
        throw NetError(NetService::Ftp, NetFailure::Other, QStringLiteral("Ungültiger Name auf dem FTP-Server: %1").arg(name));
}

CURL *FtpClient::prepare(const QString &url)
{
    CURL *curl = m_session.prepare();
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // Passive mode clears CURLOPT_FTPPORT so libcurl uses PASV or EPSV; active mode passes "-",
    // letting libcurl choose the local address itself.
    if (m_account.passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    else
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    // Login and transfers go encrypted when the server offers TLS; plain servers stay reachable.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(m_tls ? CURLUSESSL_TRY : CURLUSESSL_NONE));
    // The TLS upgrade is requested with AUTH TLS.
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    // Without a CA file, libcurl's default certificate store decides whether the server
    // certificate verifies.
    if (!m_account.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(m_account.caFile).constData());
    return curl;
}

void FtpClient::run(const QStringList &folders, bool absolute, const QString &file,
                    const std::function<void(CURL *)> &setup)
{
    // The URL is built once, outside the loop, so a bad host or name throws before anything is
    // sent and a retry uses the same address.
    const QString url = file.isEmpty() ? folderUrl(folders, absolute) : fileUrl(folders, absolute, file);
    for (;;) {
        // Each attempt prepares the request anew and runs setup again, because the fall-back
        // closed the session and a transfer must start over from the beginning.
        CURL *curl = prepare(url);
        if (setup)
            setup(curl);
        // The folder tracking is reset before each attempt, so follow only records commands of
        // this attempt.
        m_entered = 0;
        m_folderCommand.clear();
        m_folderArgument.clear();
        const CURLcode code = m_session.performRaw();
        if (code == CURLE_OK)
            return;
        // A retry needs TLS still on, and fallBackToPlain turns it off, so at most one plain retry
        // follows a failed handshake; a cancelled transfer is never retried.
        if (m_tls && !m_session.cancelled() && IsTlsHandshakeFailure(code)) {
            fallBackToPlain(m_session.failureText(code));
            continue;
        }
        const NetError error = m_session.failure(code);
        // A FolderRefused error is thrown again with the folder worked out from the followed
        // commands, keeping its failure kind and client text.
        if (error.failure() == NetFailure::FolderRefused)
            throw NetError(NetService::Ftp, error.failure(), error.clientText(), refusedFolder(folders, absolute));
        throw error;
    }
}

void FtpClient::fallBackToPlain(const QString &reason)
{
    // m_tls stays false until the next connect(), so later requests go plain without another
    // handshake attempt.
    m_tls = false;
    // The connection whose handshake failed is of no further use.
    m_session.close();
    if (onNotice)
        onNotice(QStringLiteral("TLS-Verschlüsselung nicht möglich (%1); die Verbindung zum FTP-Server läuft "
                                "unverschlüsselt weiter.")
                     .arg(reason));
}

void FtpClient::connect()
{
    // Each login starts at the login folder and tries TLS again.
    m_folders.clear();
    m_absolute = false;
    m_tls = true;
    // NOBODY makes the request log in without transferring a listing.
    run({}, false, QString(), [](CURL *curl) { curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); });
    // Set only after run returned, so a failed login leaves the client disconnected.
    m_connected = true;
}

void FtpClient::disconnect()
{
    m_session.close();
    // onDisconnected fires only when the client was connected, so a second disconnect is silent.
    const bool was = m_connected;
    m_connected = false;
    if (was && onDisconnected)
        onDisconnected();
}

QString FtpClient::currentDir() const
{
    // Folders {"a", "b"} give "/a/b" when absolute and "a/b" otherwise; the login folder itself is
    // "".
    return (m_absolute ? QStringLiteral("/") : QString()) + m_folders.join(QLatin1Char('/'));
}

QStringList FtpClient::FolderNames(const QString &path)
{
    // A server on Windows takes "\" as a separator too.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // The ".." test splits on both separators, so "a\..\b" is refused as well; the names below are
    // split on '/' only.
    if (path.split(separators).contains(QStringLiteral("..")))
        throw NetError(NetService::Ftp, NetFailure::Other,
                       QStringLiteral("Der Ordner \"%1\" auf dem FTP-Server enthält \"..\". Bitte tragen Sie in den "
                                      "Einstellungen einen Ordner ohne \"..\" ein.")
                           .arg(path));
    QStringList names;
    // Empty parts are skipped, so "//a///b/" yields {"a", "b"}; "." parts are dropped and each
    // remaining name must pass checkName.
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        checkName(name);
        names.append(name);
    }
    return names;
}

void FtpClient::changeDir(const QString &path)
{
    enter(m_folders, m_absolute, path);
}

void FtpClient::changeDirFromLogin(const QString &path)
{
    enter({}, false, path);
}

void FtpClient::enter(const QStringList &from, bool fromRoot, const QString &path)
{
    // An absolute path drops the starting folders and starts at the root. A relative one is
    // appended to from, and it starts at the root when from did.
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList folders = (absolute ? QStringList() : from) + FolderNames(path);
    const bool root = absolute || fromRoot;
    // The change is tried with a request without body; m_folders and m_absolute change only after
    // it succeeded, so a refused folder keeps the old current folder.
    run(folders, root, QString(), [](CURL *curl) { curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); });
    m_folders = folders;
    m_absolute = root;
}

void FtpClient::runCommand(const QString &command)
{
    // After the change into the current folder, so the name is relative to it.
    curl_slist *commands = curl_slist_append(nullptr, command.toUtf8().constData());
    // The list is freed by the guard after run returns or throws; libcurl does not copy an slist
    // and reads it during the transfer.
    const auto freeCommands = qScopeGuard([commands] { curl_slist_free_all(commands); });
    run(m_folders, m_absolute, QString(), [commands](CURL *curl) {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        // POSTQUOTE commands are sent after the folder of the URL has been entered.
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    });
}

void FtpClient::makeDir(const QString &name)
{
    // checkName keeps line breaks and other control characters out of the raw command line.
    checkName(name);
    runCommand(QStringLiteral("MKD ") + name);
}

void FtpClient::remove(const QString &remoteName)
{
    checkName(remoteName);
    runCommand(QStringLiteral("DELE ") + remoteName);
}

QList<FtpEntry> FtpClient::list()
{
    QByteArray listing;
    run(m_folders, m_absolute, QString(), [this, &listing](CURL *) {
        // Clearing in setup keeps a retry after the TLS fall-back from appending to a partly
        // received listing.
        listing.clear();
        m_session.receiveInto(&listing);
    });
    return ParseFtpListing(DecodeListing(listing));
}

void FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    QFile file(localPath);
    // The local file is opened before any request, so an unreadable file fails without contacting
    // the server.
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(NetService::Ftp, NetFailure::Other, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localPath));
    run(m_folders, m_absolute, remoteName, [this, &file](CURL *curl) {
        // Binary transfer, so the bytes arrive unchanged.
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        // Each attempt sends the file from its start.
        file.seek(0);
        m_session.sendFrom(&file, file.size());
    });
}

void FtpClient::download(const QString &remoteName, const QString &localPath)
{
    // QSaveFile writes to a temporary file and replaces localPath only when it is committed.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(NetService::Ftp, NetFailure::Other, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localPath));
    try {
        run(m_folders, m_absolute, remoteName, [this, &file](CURL *curl) {
            curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
            // A second attempt starts the file afresh.
            file.seek(0);
            file.resize(0);
            m_session.receiveWith([&file](const char *data, size_t size) {
                // Reports whether the whole chunk was written to the local file.
                return file.write(data, qint64(size)) == qint64(size);
            });
        });
    } catch (...) {
        // Any failure discards the temporary file, so no partial file appears at localPath.
        file.cancelWriting();
        throw;
    }
    if (!CommitSaveFile(file))
        throw NetError(NetService::Ftp, NetFailure::Other, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localPath));
}

void FtpClient::abort()
{
    // This only marks the session cancelled; run then throws the failure instead of retrying
    // without TLS.
    m_session.cancel();
}
