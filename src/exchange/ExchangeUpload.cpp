#include "ExchangeUpload.h"

#include "Errors.h"
#include "NetError.h"
#include "WexlDateUtil.h"

#include <QFileInfo>
#include <QTime>

void ExchangeUpload::show(const QString &text) const
{
    if (display)
        display(text);
}

void ExchangeUpload::enter(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        m_client.changeDir(QStringLiteral("/"));
    for (const QString &name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        try {
            m_client.changeDir(name);
        } catch (const NetError &) {
            m_client.makeDir(name);
            m_client.changeDir(name);
        }
    }
}

bool ExchangeUpload::FTPConnect()
{
    if (m_client.isConnected()) {
        if (m_client.busy())
            m_client.abort();
        m_client.disconnect();
        return false;
    }
    m_client.setAccount(account);
    try {
        m_client.connect();
        for (const QString &folder : folders)
            enter(folder);
    } catch (const std::exception &e) {
        show(ExceptionText(e));
        // Stopping half way would put the file into the wrong folder.
        m_client.disconnect();
    }
    return m_client.isConnected();
}

bool ExchangeUpload::Upload(const QString &localPath)
{
    try {
        if (!m_client.isConnected())
            throw NetError(QStringLiteral("Keine Verbindung zum FTP-Server."));
        const QFileInfo info(localPath);
        const QString name = info.fileName();
        m_client.upload(localPath, name);
        bool confirmed = false;
        for (const FtpEntry &entry : m_client.list())
            confirmed = confirmed || (entry.isFile() && entry.name == name && entry.size == info.size());
        if (!confirmed)
            throw NetError(QStringLiteral("Der FTP-Server zeigt die Datei %1 nicht vollständig an.").arg(name));
        show(QStringLiteral("Übertragung abgeschlossen"));
        m_client.disconnect();
        return true;
    } catch (const std::exception &e) {
        show(ExceptionText(e));
        m_client.disconnect();
        return false;
    }
}

void ExchangeUpload::showStatusIn(std::function<void(const QString &text)> show)
{
    display = std::move(show);
    m_client.onDisconnected = [this] {
        if (display)
            display(QStringLiteral("Verbindung zum FTP-Server getrennt ") + TimeToStr(QTime::currentTime()));
    };
}
