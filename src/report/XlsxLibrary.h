#pragma once

#include <QString>

// libxlsxwriter brings OpenSSL's crypto library and a ZIP library of its own; it is loaded when
// the first spreadsheet is written (see LoadedLibrary.h), and again at the next spreadsheet when
// it could not be. Empty when it is there, else why it cannot be loaded.
QString LoadXlsxWriter();
