#pragma once

#include "BaseChild.h"
#include "ExchangeUpload.h"
#include "WebsiteExport.h"

#include <QElapsedTimer>

class QCheckBox;
class QListWidget;
class QProgressBar;

// Writes the active season's load script for the results website, archives it, puts it on the
// website's FTP account and opens the website's load page.
class TfrWebseiteExport : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrWebseiteExport(QWidget *parent = nullptr);
    ~TfrWebseiteExport() override;

    QCheckBox *cbNurExportieren = nullptr;
    QAction *acExport = nullptr;
    QAction *acUpload = nullptr;
    QListWidget *lbSteps = nullptr;
    QProgressBar *pbProgress = nullptr;
    QLabel *sbStatus = nullptr;

    // "Export".
    void acExportExecute();
    // "Upload": the existing script again.
    void acUploadExecute();
    bool UploadFile(const QString &scriptPath);
    bool FTPConnect();
    void Display(const QString &text);

    ExchangeUpload &upload() { return m_upload; }

    static const QStringList kSteps;
    static const QString kUploadFailed;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    WebsiteSeason activeSeason() const;
    void step(int index);
    void openLoadPage();
    void transferBegins(qint64 total, bool sending);
    void transferWorks(qint64 done);

    ExchangeUpload m_upload;
    QElapsedTimer m_started;
    double m_speed = 0;
    qint64 m_size = 0;
    bool m_sending = true;
    bool m_running = false;
};
