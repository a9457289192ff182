#pragma once

#include <QString>

// libcurl, GMime and libzip bring some thirty libraries of their own (TLS, Kerberos, LDAP, GIO,
// OpenSSL's crypto), which would cost every start of the program the time to load them, also
// when it never talks to a server or packs an archive. They are loaded at their first use
// instead (see LoadedLibrary.h); the functions of theirs the program calls are in
// NetLibraries.cpp.
//
// Loads the library if need be, and again after a failed attempt (a library installed meanwhile
// serves without a restart); empty when it is there, else why it cannot be loaded.
QString LoadCurl();
// Throws LibraryError, naming the library, when libcurl cannot be loaded: a transfer that cannot
// start for want of it is no failure of the server, and reads as none.
void RequireCurl();
QString LoadGMime();
QString LoadZip();
