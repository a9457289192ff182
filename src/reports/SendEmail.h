#pragma once

#include "MimeMail.h"
#include "SmtpClient.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;

// ---- the mail body's attachment notice ----

// Removes a notice appended by an earlier send: from two lines before the line holding one
// non-breaking space to the line holding two; only when both marker lines are there.
QStringList RemoveAttachmentNotice(const QStringList &body);
// The notice for attachments sent as they are.
QStringList AttachmentNotice(const QStringList &files);
// The notice for attachments packed into the archive zipName.
QStringList ZipAttachmentNotice(const QString &zipName, const QStringList &files);

// Replaces every src="....jpg" of the HTML by src="cid:IMAGE1", "cid:IMAGE2", ... in order and
// collects the pictures: the HTML file's folder + the referenced file's bare name.
QString EmbedHtmlPictures(const QString &html, const QString &htmlFolder, QList<MailPicture> &pictures);

// Where the attachment archive goes: "EmailAnhang" in the program folder (created), the typed
// name as one safe file name with ".ZIP"; a taken name gets 1, 2, ... before the extension.
QString ZipAttachmentPath(const QString &zipName);

// The e-mail dialog: sends one message over SMTP with a plain-text or an HTML body, embedded
// pictures and attachments (optionally zipped, with a password). The caller fills the fields,
// shows the dialog modally and reads Sent() afterwards.
class TfrICSSendEmail : public QDialog
{
    Q_OBJECT

public:
    explicit TfrICSSendEmail(QWidget *parent = nullptr);
    ~TfrICSSendEmail() override;

    // Filled by the caller.
    QLineEdit *edTo;
    QLineEdit *edCC;
    QLineEdit *edBCC;
    QLineEdit *edFrom;
    QLineEdit *edSubject;
    QPlainTextEdit *memoBody;
    QLineEdit *edHost;
    QLineEdit *edPort;
    QLineEdit *edUserID;
    QLineEdit *edPassword;
    QLineEdit *edSignOn;
    QComboBox *cboPriority;
    QCheckBox *chkReturnReciept;
    QListWidget *lbAttachments;
    QCheckBox *chkZip;
    QLineEdit *edZIPName;
    QLineEdit *edZIPPasswort;

    QTabWidget *pcMain;
    QWidget *tsText;
    QWidget *tsHTML;
    QWidget *tsAttachments;
    QWidget *tsServer;
    QWidget *tsSendProtokoll;
    QPlainTextEdit *memoHtml;
    QPlainTextEdit *moSendProtokoll;

    QAction *acSend;
    QAction *acAbort;
    QAction *acClose;
    QAction *acInsertAttachment;
    QAction *acImageAttachments;
    QAction *acDeleteAttachment;

    void SetPictureFolder(const QString &folder) { m_pictureFolder = folder; }
    const QString &PictureFolder() const { return m_pictureFolder; }
    // An HTML file to send as the HTML body; empty for a plain-text mail.
    void SetHtmlFile(const QString &path);
    const QString &HtmlFile() const { return m_htmlFile; }
    // Adds a file to the attachments unless it is listed already.
    void AddAttachment(const QString &path);
    QStringList Attachments() const;

    // True once the server accepted the message.
    bool Sent() const { return m_sent; }
    bool Busy() const { return m_busy; }
    // Appends a line to the send log, which keeps its last lines only.
    void SendLog(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollLogToEnd();
    QWidget *createHeader();
    QWidget *createTextPage();
    QWidget *createHtmlPage();
    QWidget *createAttachmentPage();
    QWidget *createServerPage();
    QWidget *createLogPage();
    QToolBar *createToolBar();
    void createActions();
    void showZipFields(bool show);
    void setSending(bool sending);

    void send();
    void abortSend();
    void insertAttachment();
    void imageAttachments();
    void deleteAttachment();
    void openAttachment();

    SmtpSettings serverSettings() const;
    MailContent composeMail();
    void addHtmlBody(MailContent &content);
    QStringList packAttachments(QStringList &body);
    void requestDone(const SmtpRequest &request);
    void protocolLine(const QString &line);
    void sessionClosed(const SmtpResult &result);

    QWidget *m_header = nullptr;
    QWidget *m_zipFields = nullptr;
    QProgressBar *m_animation = nullptr;
    QAction *m_animationAction = nullptr;
    SmtpClient m_client;
    QString m_pictureFolder;
    QString m_htmlFile;
    bool m_sent = false;
    bool m_busy = false;
};
