#pragma once

#include "BaseChild.h"
#include "CompanionExport.h"
#include "ExchangeUpload.h"
#include "TransferProgress.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class TNumEdit;

// The data-update FTP account of the settings (passive when FtpPassiveMode is "1").
FtpAccount DataFtpAccount();

// Builds the active season's companion database for the clubs' offline reporting program,
// packs it and puts it on the web server.
class TfrExportOfflineMelder : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrExportOfflineMelder(QWidget *parent = nullptr);

    QAction *acExport = nullptr;
    QAction *acFormSpeichern = nullptr;
    QAction *acFormLoeschen = nullptr;
    QComboBox *cbAuswertung = nullptr;
    QLineEdit *edGroesterRing = nullptr;
    TNumEdit *edPraezision = nullptr;
    TNumEdit *edDuell = nullptr;
    QListWidget *lbSteps = nullptr;
    // Counter panels 0 to 3 of the first status bar.
    QLabel *sbCounter[4] = {};
    QStatusBar *sb2 = nullptr;
    QLabel *sbUpload = nullptr;
    QProgressBar *pbUpload = nullptr;

    // "Export starten".
    void acExportExecute();
    // The database file name typed by the user; false when the dialog was cancelled.
    bool CreateOfflineMelderDBName(QString &fileName);
    void cbAuswertungChange(int index);
    void UpdateFragOfflineMelderDBErzeugt();
    bool UploadOfflineMelderDB(const QString &databasePath);
    bool FTPConnect();
    void Display(const QString &text);
    CompanionSettings settings();

    ExchangeUpload &upload() { return m_upload; }

    static const QStringList kSteps;

private:
    void step(int index);
    void counted(CompanionTable table, int count);
    QStringList CompanionDatabaseFolders() const;
    void announceFailedUpload(const QString &reason, const QString &file);
    void announceUnwrittenArchive(const QString &reason);

    // Declared first, so it outlives the client whose transfers it shows.
    std::unique_ptr<TransferProgress> m_progress;
    ExchangeUpload m_upload;
    QLabel *lbGroesterRing = nullptr;
    QLabel *lbPraezision = nullptr;
    QLabel *lbDuell = nullptr;
};
