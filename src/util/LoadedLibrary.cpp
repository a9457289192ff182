#include "LoadedLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const char *file)
    : m_handle(dlopen(file, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_error = QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: %2")
                      .arg(QString::fromLatin1(file), QString::fromLocal8Bit(dlerror()));
}

void *LoadedLibrary::function(const char *name) const
{
    void *symbol = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!symbol)
        qFatal("%s: %s", name, m_handle ? "fehlt in der Bibliothek" : qPrintable(m_error));
    return symbol;
}
