#pragma once

#include "BaseChild.h"
#include "MeldungenDownload.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;

// Fetches the clubs' result-report mails from the POP3 mailbox into the season folders of the
// import; importing them is the pool window's work.
class TfrDownloadMeldungen : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrDownloadMeldungen(QWidget *parent = nullptr);

    QListWidget *lbDownload = nullptr;
    QCheckBox *cbDeleteFile = nullptr;
    QAction *acDownload = nullptr;
    // The step line (first panel of the status bar).
    QLabel *sbStep = nullptr;
    // What the runs did: saved files, deletions, mails left on the server.
    QPlainTextEdit *moMsg = nullptr;

    void acDownloadExecute();
    bool AnySeasonChecked() const;
    void AddDownloadableItems();
    void DisplayMsg(const QString &text);

    MeldungenDownload &download() { return m_download; }
    // Certificates to trust for the mailbox instead of the system's (tests).
    QString caFile;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    MeldungenDownload m_download;
};

// Opens the download window: modally (the pool window) or as an MDI child (the main window);
// both need the ordinary rights level.
void ShowDownloadMeldungen(bool modal);
