#pragma once

#include "BaseChild.h"
#include "FtpClient.h"
#include "MessageBoard.h"

#include <QElapsedTimer>
#include <QImage>

class QFontComboBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class TNumEdit;

// The message board: messages kept locally and on the web server, fetched, deleted, composed
// and sent to the clubs.
class TfrNachrichten : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrNachrichten(QWidget *parent = nullptr);
    ~TfrNachrichten() override;

    QTabWidget *pcMessages = nullptr;
    QWidget *tsLocal = nullptr;
    QWidget *tsServer = nullptr;
    QTableWidget *sgLocal = nullptr;
    QTableWidget *sgServer = nullptr;
    QTabWidget *pcCompose = nullptr;
    QWidget *tsNachricht = nullptr;
    QWidget *tsBildanhang = nullptr;
    TNumEdit *edVereinNr = nullptr;
    QTextEdit *reNachricht = nullptr;
    QScrollArea *sbBild = nullptr;
    QLabel *imBild = nullptr;
    QLabel *sbStatus = nullptr;
    QProgressBar *pbProgress = nullptr;

    QAction *acDeleteLocalFile = nullptr;
    QAction *acLogin = nullptr;
    QAction *acDownloadFile = nullptr;
    QAction *acDeleteFile = nullptr;
    QAction *acLogout = nullptr;
    QAction *acVereinSuchen = nullptr;
    QAction *acSenden = nullptr;
    QAction *acBildEinfuegen = nullptr;
    QAction *acBildLaden = nullptr;
    QAction *acBildLoeschen = nullptr;
    QAction *acBildAnpassen = nullptr;
    QAction *acBildOriginal = nullptr;

    void ListLocalMessages();
    void ListServerMessages();
    void EnableServerActions();

    void acLoginExecute();
    void acLogoutExecute();
    void acDownloadFileExecute();
    void acDeleteFileExecute();
    void acDeleteLocalFileExecute();
    void acVereinSuchenExecute();
    void acSendenExecute();

    // The picture of the "Bildanhang" page (null when there is none).
    const QImage &picture() const { return m_picture; }
    void SetPicture(const QImage &picture);
    bool pictureFitted() const { return m_fit; }

    FtpClient &client() { return m_client; }
    const MessageBoardSession &session() const { return m_session; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildMessagePages();
    QWidget *buildComposePages();
    QWidget *buildEditorTools();
    // Fills the server grid from the session's last listing.
    void showServerListing();
    void openLocalFile(int row);
    void showPicture();
    static void resetGrid(QTableWidget *grid);
    static void addGridRow(QTableWidget *grid, const QString &name, const QDateTime &when, qint64 size);
    // Runs a fetch or a send; a failure ends the status line with "Übertragung fehlgeschlagen".
    void transfer(const std::function<void()> &work);
    void transferBegins(qint64 total, bool upload);
    void transferWorks(qint64 done);

    FtpClient m_client;
    MessageBoardSession m_session{m_client};
    QImage m_picture;
    bool m_fit = true;
    bool m_shown = false;
    QElapsedTimer m_started;
    qint64 m_size = 0;
    bool m_upload = false;
    // The fall-back to plain FTP of the current session, if any.
    QString m_notice;
};
