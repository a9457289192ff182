#pragma once

#include "BaseChild.h"
#include "ExchangeUpload.h"
#include "TransferProgress.h"

#include <memory>

class QListWidget;
class QProgressBar;

// Publishes the next numbered data update of the passes for the clubs' companion program:
// asks the web server for the numbers already there, writes and packs the next one and
// uploads it into the folder of the active season's discipline and year.
class TfrVandrelloDatenExport : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrVandrelloDatenExport(QWidget *parent = nullptr);

    QAction *acExport = nullptr;
    QListWidget *lbSteps = nullptr;
    QLabel *sbStatus = nullptr;
    QProgressBar *pbUpload = nullptr;

    // "Export": the whole run.
    void acExportExecute();
    int GetNextUpdateNumber();
    QString GetUpdateListURL();
    // Writes and packs update number n in the program folder; true with the archive's path.
    bool CreateUpdateFile(int number, QString &archivePath);
    // True only when the server holds the archive in the year folder.
    bool UploadUpdateFile(const QString &archivePath);
    bool FTPConnect();
    void Display(const QString &text);

    ExchangeUpload &upload() { return m_upload; }

    static const QStringList kSteps;

private:
    void step(int index);

    // Declared first, so it outlives the client whose transfers it shows.
    std::unique_ptr<TransferProgress> m_progress;
    ExchangeUpload m_upload;
};
