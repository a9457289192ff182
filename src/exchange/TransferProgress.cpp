/*
 * Turns an FTP client's begin, work and end events into a progress bar value and a status text
 * with speed and remaining time. begins resets the figures and starts the timer, works recomputes
 * them from the bytes so far, and ends clears size and speed.
 */
#include "TransferProgress.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>
#include <climits>

TransferProgress::TransferProgress(QLabel *status, QProgressBar *bar)
    : m_status(status), m_bar(bar)
{
}

void TransferProgress::attach(FtpClient &client)
{
    client.events().begin = [this](qint64 total, bool sending) { begins(total, sending); };
    client.events().work = [this](qint64 done, qint64) { works(done); };
    client.events().end = [this] { ends(); };
}

void TransferProgress::begins(qint64 total, bool sending)
{
    m_sending = sending;
    m_size = total;
    m_speed = 0;
    m_bar->setValue(0);
    // The bar takes an int, so both its maximum and its value are clamped to INT_MAX.
    m_bar->setMaximum(int(std::min<qint64>(total, INT_MAX)));
    m_started.start();
}

void TransferProgress::works(qint64 done)
{
    const double elapsed = m_started.isValid() ? m_started.elapsed() / 1000.0 : 0.0;
    if (elapsed > 0)
        m_speed = double(done) / 1024.0 / elapsed;
    QString remaining;
    if (m_speed > 0) {
        // Average speed since begins: 5120 of 10240 bytes after 2 s gives 2.5 KB/s and
        // 5120/1024/2.5 = 2 seconds left, shown as "Restlaufzeit  0: 0: 2" with fields padded by
        // spaces.
        const qint64 seconds = qint64(double(m_size - done) / 1024.0 / m_speed);
        remaining = QStringLiteral("Restlaufzeit %1:%2:%3")
                        .arg(seconds / 3600, 2)
                        .arg((seconds / 60) % 60, 2)
                        .arg(seconds % 60, 2);
    }
    m_status->setText((m_sending ? QStringLiteral("Uploade speed ") : QStringLiteral("Download speed "))
                      + QLocale().toString(m_speed, 'f', 2) + QStringLiteral(" KB/s; ") + remaining);
    m_bar->setValue(int(std::min<qint64>(done, INT_MAX)));
}

void TransferProgress::ends()
{
    m_size = 0;
    m_speed = 0;
}
