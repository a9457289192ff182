#pragma once

#include "BaseChild.h"
#include "FtpClient.h"

#include <QElapsedTimer>
#include <QStringList>

class QPlainTextEdit;
class QProgressBar;

// Publishes files on the web server of the data updates: connects with the FTP settings,
// enters (creating where missing) the folders below a start folder and sends every file.
class TfrFTPTransfer : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrFTPTransfer(QWidget *parent = nullptr);
    ~TfrFTPTransfer() override;

    // Set by the caller before showing.
    QStringList UploadFiles;
    QStringList RemoteFolders;
    QString StartFolder;

    QPlainTextEdit *moProtokoll = nullptr;
    QAction *acSenden = nullptr;
    QLabel *sbSpeed = nullptr;
    QLabel *sbCount = nullptr;
    QProgressBar *pbProgress = nullptr;

    void Display(const QString &text);
    bool FTPConnect();
    // True when every file went up.
    bool StartUpload();
    // "Senden": the protocol holds "Übertragung abgeschlossen" once, or "Übertragung
    // fehlgeschlagen: " with the reason once, where the failure happened (what it led to, the
    // end of the connection, follows); no panel keeps the look of a transfer under way.
    void Senden();

    FtpClient &client() { return m_client; }

    // "Restlaufzeit  0: 1: 5" for 65 seconds.
    static QString RemainingTimeText(qint64 seconds);

protected:
    bool event(QEvent *event) override;

private:
    void transferBegins(qint64 total, bool upload);
    void transferWorks(qint64 done);
    void transferEnds();
    // "Übertragung fehlgeschlagen: " and the reason into the protocol.
    void failed(const std::exception &e);

    FtpClient m_client;
    QElapsedTimer m_started;
    double m_speed = 0;
    qint64 m_size = 0;
    bool m_upload = true;
    QString m_failure;
    bool m_failureShown = false;
};

// The dialog the result tables and rankings are published through.
extern TfrFTPTransfer *frFTPTransfer;

// Shows the dialog, ready to upload `file` into `remoteFolders` below `startFolder`, and
// releases it when it closes.
void ShowUploadDialog(const QString &startFolder, const QStringList &remoteFolders, const QString &file);
