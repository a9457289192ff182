#pragma once

#include <QString>

// A shared library the program loads when it first needs it instead of at its start, where a
// library that brings many others of its own would cost every start the time to load them.
// The functions of it the program calls are defined by the program with the library's own
// declarations (the compiler holds each to it) and hand on to the library's, found by name:
//
//     TNX_FORWARD(Curl, CURL *, curl_easy_init, (), ())
//
// where Curl() returns the LoadedLibrary. The executable exports none of these names, so the
// library's calls among its own functions stay its own.
class LoadedLibrary
{
public:
    // Loads the library file (a name as the system's loader searches it).
    explicit LoadedLibrary(const char *file);

    // Empty when the library is loaded, else why it could not be.
    const QString &error() const { return m_error; }
    // A function of the library or of those it loaded. The callers ask error() first and report
    // a missing library; a function missing from a library that loaded ends the program.
    void *function(const char *name) const;

private:
    void *m_handle = nullptr;
    QString m_error;
};

template <typename F>
F LoadedFunction(const LoadedLibrary &library, const char *name)
{
    return reinterpret_cast<F>(library.function(name));
}

#define TNX_LOADED_FUNCTION(library, name) static const auto real = LoadedFunction<decltype(&name)>(library(), #name)

// Defines the function `name` with the result and parameters of the library's declaration,
// handing its arguments on:  TNX_FORWARD(Zip, int, zip_close, (zip_t *zip), (zip))
#define TNX_FORWARD(library, result, name, parameters, arguments) \
    result name parameters                                           \
    {                                                                \
        TNX_LOADED_FUNCTION(library, name);                          \
        return real arguments;                                       \
    }
