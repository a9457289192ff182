/*
 * TempHome points TORNALBEX_HOME at a temporary folder and, on destruction, restores the previous
 * value or unsets it. WriteBytes and ReadBytes are quiet file helpers: a failure writes nothing or
 * returns empty bytes. SmallTmpfs mounts a size-limited tmpfs over a folder, can remount it
 * read-only or fill it, and detaches it on destruction.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TempHome::TempHome()
    : m_previous(qgetenv("TORNALBEX_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("TORNALBEX_HOME"))
{
    qputenv("TORNALBEX_HOME", m_dir.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    // Set-but-empty and unset are told apart, so an empty previous value comes back as set.
    if (m_hadPrevious)
        qputenv("TORNALBEX_HOME", m_previous);
    else
        qunsetenv("TORNALBEX_HOME");
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SmallTmpfs::SmallTmpfs(const QString &folder, int kilobytes) : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tnx-test", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("tmpfs cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
}

SmallTmpfs::~SmallTmpfs()
{
    // MNT_DETACH unmounts lazily, so a file still open in the folder does not keep it mounted.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallTmpfs::makeReadOnly()
{
    return m_mounted
           && ::mount("tnx-test", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallTmpfs::fill()
{
    const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // Writes 4096-byte blocks until write fails or returns 0, that is, until the disk is full.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last pages may take less than a block.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}
