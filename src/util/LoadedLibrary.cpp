#include "LoadedLibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace {
QString CannotLoad(const QString &file, const QString &why)
{
    return QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: %2").arg(file, why);
}

QString MissingFunctions(const QStringList &missing)
{
    QString text = QStringLiteral("Ihr fehlt die Funktion %1").arg(missing.first());
    if (missing.size() > 1)
        text += QStringLiteral(" (und %1 weitere)").arg(missing.size() - 1);
    return text + QLatin1Char('.');
}
} // namespace

LoadedLibrary::LoadedLibrary(const char *file, const QList<const char *> &functions)
    : m_names(functions)
    , m_file(QString::fromLocal8Bit(file))
{
    open();
}

// A loaded library stays loaded: the forwarders keep the addresses of its functions.
LoadedLibrary::~LoadedLibrary() = default;

void LoadedLibrary::open()
{
    m_error.clear();
    m_handle = dlopen(QFile::encodeName(m_file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_error = CannotLoad(m_file, QString::fromLocal8Bit(dlerror()));
        return;
    }
    // All at once: a library of another version or a damaged one is refused before the program
    // has begun to work with it, not halfway through.
    QStringList missing;
    for (const char *name : m_names) {
        if (void *symbol = dlsym(m_handle, name))
            m_functions.insert(QByteArray(name), symbol);
        else
            missing.append(QString::fromLatin1(name));
    }
    if (!missing.isEmpty()) {
        m_error = CannotLoad(m_file, MissingFunctions(missing));
        m_functions.clear();
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

QString LoadedLibrary::load()
{
    const std::lock_guard lock(m_mutex);
    if (!m_handle)
        open();
    return m_error;
}

QString LoadedLibrary::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void *LoadedLibrary::function(const char *name) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_error.isEmpty())
        throw LibraryError(m_error);
    void *symbol = m_functions.value(QByteArray(name));
    if (!symbol)
        throw LibraryError(CannotLoad(m_file, MissingFunctions({QString::fromLatin1(name)})));
    return symbol;
}
