#pragma once

#include "BaseChild.h"
#include "ExchangeUpload.h"
#include "TransferProgress.h"
#include "WebsiteExport.h"

#include <memory>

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
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    WebsiteSeason activeSeason() const;
    void step(int index);
    void openLoadPage();

    ExchangeUpload m_upload;
    std::unique_ptr<TransferProgress> m_progress;
};
