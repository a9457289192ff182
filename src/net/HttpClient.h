#pragma once

#include "TransferEvents.h"

#include <QString>

// Fetches a page with HTTP GET and returns it as text (charset of the answer, UTF-8 when it
// names none). An answer with an error status (400 and above) or no answer throws NetError.
// The event loop keeps running meanwhile.
QString HttpGetText(const QString &url, const TransferEvents &events = {});
