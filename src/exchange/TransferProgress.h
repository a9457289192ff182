#pragma once

#include "FtpClient.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;

// The transfer progress of the exchange windows: speed and remaining time as status text
// ("Uploade speed 12,50 KB/s; Restlaufzeit  0: 0: 3"), the bytes so far on a progress bar.
class TransferProgress
{
public:
    TransferProgress(QLabel *status, QProgressBar *bar);
    // Listens to the client's transfers; the client must not outlive this object.
    void attach(FtpClient &client);

    void begins(qint64 total, bool sending);
    void works(qint64 done);
    void ends();

private:
    QLabel *m_status;
    QProgressBar *m_bar;
    QElapsedTimer m_started;
    double m_speed = 0;
    qint64 m_size = 0;
    bool m_sending = true;
};
