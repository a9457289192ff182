#pragma once

// The message board on the data-update web server: every message is "NNNN_<club>.rtf", optionally
// with a picture "NNNN_<club>.png" of the same base name, kept alike in the local folder and in the
// server folder. No widgets: the window writes the files and shows the listings.

#include "FtpClient.h"

#include <QList>
#include <QString>

#include <functional>

// The program folder + "Nachrichten", created with its parents when missing.
QString LocalMessageFolder();
// dataFtpRoot + "Nachrichten/", joined without a separator; backslashes become "/".
QString ServerMessageFolder(const QString &dataFtpRoot);

// The number a listed name carries: its leading digits when there are four or more (so numbers
// past 9999 keep counting), else its first four characters as a number; 0 when none.
qint64 MessageNumber(const QString &name);
// The next free base name over a listing: the largest number + 1, at least four digits, "_", club.
QString NextMessageName(const QList<FtpEntry> &listing, int vereinNr);

// A listed entry's name as a local file name; empty when it is refused: folders and links, names
// with a separator, ".", "..", control characters or anything but a bare file name.
QString LocalMessageName(const FtpEntry &entry);

// One FTP session with the server folder of the messages; transfers run in active mode.
class MessageBoardSession
{
public:
    explicit MessageBoardSession(FtpClient &client) : m_client(client) {}

    // Connects and lists the server folder. Errors propagate; the session stays as it is then.
    void login(FtpAccount account, const QString &serverFolder);
    void logout();
    bool isConnected() const { return m_client.isConnected(); }

    // Changes into the server folder by its full path and lists it.
    const QList<FtpEntry> &listServer();
    const QList<FtpEntry> &listing() const { return m_listing; }
    // The entry of the last listing, or nullptr.
    const FtpEntry *entry(int index) const;

    // Fetches a listed file into the local folder, replacing a local file of its name, and lists
    // again. Returns the local path; empty when the entry is no file. A refused name throws AppError.
    QString fetch(int index, const QString &localFolder);
    // Deletes a listed file on the server and lists again; false when the entry is no file.
    bool remove(int index);

    // Lists first so the number is taken from the folder as it is now, writes base + ".rtf" (and,
    // when writePicture is set, base + ".png") into the local folder through the callbacks, sends
    // them and lists again. Returns the base name.
    using FileWriter = std::function<void(const QString &path)>;
    QString send(int vereinNr, const QString &localFolder, const FileWriter &writeText,
                 const FileWriter &writePicture);

private:
    void enterFolder();
    void upload(const QString &localFolder, const QString &name);

    FtpClient &m_client;
    QString m_folder;
    QList<FtpEntry> m_listing;
};
