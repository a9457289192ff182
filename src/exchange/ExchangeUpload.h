#pragma once

#include "FtpClient.h"

#include <QString>
#include <QStringList>

#include <functional>

// The upload routine the exchange windows share: log in with the window's account, walk into
// its folders (creating the missing ones) and store one file there.
class ExchangeUpload
{
public:
    FtpAccount account;
    // Entered one after the other; one entry may be a path ("/rwk/daten/"): a leading "/" starts
    // at the server's root, otherwise at the folder the login leads to.
    QStringList folders;
    // Shows a status text in the window.
    std::function<void(const QString &text)> display;

    // No status text reaches a window that is going away.
    ~ExchangeUpload()
    {
        m_client.onDisconnected = nullptr;
        m_client.onNotice = nullptr;
    }

    FtpClient &client() { return m_client; }

    // Sends the routine's texts, the fall-back to plain FTP and the end of the connection
    // ("Verbindung zum FTP-Server getrennt <time>", left out when it follows a failure) to the
    // window.
    void showStatusIn(std::function<void(const QString &text)> show);

    // A connected client is logged out and the result is false. Otherwise logs in and walks the
    // folders; true only when the client stands in the last folder, so a file never lands in a
    // folder on the way.
    bool FTPConnect();
    // Stores the file under its bare name in the current folder and accepts it only when the
    // server lists it with its whole size; then "Übertragung abgeschlossen" and logout.
    // Errors are shown as status text (the client's own words) and give false. The program's
    // end during the login or the transfer is no error: ProgramEnd passes through both.
    bool Upload(const QString &localPath);

    // Why the last login, folder walk or transfer failed, as the official reads it.
    const QString &failure() const { return m_failure; }
    // The last status of an upload: "Übertragung abgeschlossen" or "Übertragung fehlgeschlagen: "
    // with the reason, so that success and failure never end alike.
    void ShowOutcome(bool uploaded);
    // The notice of a failed upload: the headline, the reason, the file left on this computer and
    // what to do next, `retry` or copying the file into the server folder by hand (only the copy
    // when the network library is missing: the server is not to blame, waiting for it helps nothing).
    QString FailedUploadNotice(const QString &headline, const QString &reason, const QString &file,
                               const QString &retry) const;
    // The folders as one path ("/daten/Datenbanken/2025").
    QString RemoteFolder() const;

private:
    void show(const QString &text) const;
    void enter(const QString &folder);
    void failed(const std::exception &e);

    FtpClient m_client;
    QString m_failure;
    bool m_libraryMissing = false;
};
