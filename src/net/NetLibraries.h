#pragma once

#include <QString>

// libcurl and GMime bring some thirty libraries of their own (TLS, Kerberos, LDAP, GIO), which
// would cost every start of the program the time to load them, also when it never talks to a
// server. They are loaded when first used instead: the functions of theirs the program calls
// are defined in NetLibraries.cpp and hand on to the library, which the first call loads.
//
// Loads the library if need be; empty when it is there, else why it cannot be loaded.
QString LoadCurl();
QString LoadGMime();
