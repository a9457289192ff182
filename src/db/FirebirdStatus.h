#pragma once

#include <QString>

#include <ibase.h>

// The messages of a Firebird status vector, one per line.
QString FirebirdStatusText(const ISC_STATUS *status);
