/*
 * Joins each message fb_interpret draws from a Firebird status vector, putting a line break
 * between them.
 */
#include "FirebirdStatus.h"

QString FirebirdStatusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(buffer);
    }
    return text;
}
