#pragma once

#include "Errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>

// A shared library the program loads when it first needs it instead of at its start, where a
// library that brings many others of its own would cost every start the time to load them.
// The functions of it the program calls are defined by the program with the library's own
// declarations (the compiler holds each to it) and hand on to the library's:
//
//     TNX_FORWARD(Curl, CURL *, curl_easy_init, (), ())
//
// where Curl() returns the LoadedLibrary and CurlFunctions() the LibraryFunctions that the
// forwarders fill. Every one of those functions is looked up when the library loads: a library
// that lacks one counts as a library that cannot be loaded, before the program calls anything
// of it. A library that could not be loaded is looked for again at the next use, so one that
// is installed meanwhile serves without a restart. The forwarders are hidden: the executable exports none of these names, so the
// library's calls among its own functions, and those of any other library in the process, stay
// their own.

// A library that cannot be loaded, or lacks a function the program needs; the message names it.
class LibraryError : public AppError
{
public:
    using AppError::AppError;
};

// The names of the functions the program calls in one library, collected as the forwarders
// are defined (before main runs).
class LibraryFunctions
{
public:
    bool add(const char *name)
    {
        m_names.append(name);
        return true;
    }
    const QList<const char *> &names() const { return m_names; }

private:
    QList<const char *> m_names;
};

class LoadedLibrary
{
public:
    // Loads the library file (a name as the system's loader searches it) and looks up every one
    // of the functions.
    LoadedLibrary(const char *file, const QList<const char *> &functions);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    // Loads the library again when it could not be loaded before; empty when it is loaded with
    // all its functions, else why it cannot be used.
    QString load();
    // Empty when the library is loaded with all its functions, else why it cannot be used.
    QString error() const;
    // One of the functions looked up at the load. Throws LibraryError when the library cannot be
    // used, and for a name that was not asked for at the load.
    void *function(const char *name) const;

private:
    void open();

    mutable std::mutex m_mutex;
    const QList<const char *> m_names;
    void *m_handle = nullptr;
    QString m_file;
    QString m_error;
    QHash<QByteArray, void *> m_functions;
};

template <typename F>
F LoadedFunction(const LoadedLibrary &library, const char *name)
{
    return reinterpret_cast<F>(library.function(name));
}

// Names the function `name` among those the library must offer (at namespace scope).
#define TNX_LIBRARY_FUNCTION(library, name) \
    [[maybe_unused]] static const bool tnx_wanted_##name = library##Functions().add(#name);

// A forwarder: hidden from every other library of the process.
#define TNX_FORWARDER __attribute__((visibility("hidden")))

#define TNX_LOADED_FUNCTION(library, name) static const auto real = LoadedFunction<decltype(&name)>(library(), #name)

// Defines the function `name` with the result and parameters of the library's declaration,
// handing its arguments on:  TNX_FORWARD(Zip, int, zip_close, (zip_t *zip), (zip))
#define TNX_FORWARD(library, result, name, parameters, arguments)            \
    TNX_LIBRARY_FUNCTION(library, name)                                      \
    TNX_FORWARDER result name parameters                                     \
    {                                                                        \
        TNX_LOADED_FUNCTION(library, name);                                  \
        return real arguments;                                               \
    }
