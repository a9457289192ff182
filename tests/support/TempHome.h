#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: TORNALBEX_HOME points at it while the object lives.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Writes bytes to a file (creating folders); for fixtures.
void WriteBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadBytes(const QString &path);

// A small tmpfs mounted over a folder while the object lives (needs the right to mount, which a
// test run as root has; otherwise mounted() is false and reason() says why). fill() takes every
// free byte, so the next write meets a full disk.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(const QString &folder, int kilobytes = 256);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    void fill();
    // Mounted again read-only: no one writes there, root neither.
    bool makeReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};
