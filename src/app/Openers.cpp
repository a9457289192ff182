#include "Openers.h"

#include "Benutzer.h"
#include "Disziplinen.h"
#include "Gaue.h"
#include "Main1.h"
#include "Vereine.h"
#include "WindowOpeners.h"

void RegisterWindowOpeners()
{
    SetActionOpener(QStringLiteral("acBenutzer"), [] { ShowChildForm<TfrBenutzer>(0); });
    SetActionOpener(QStringLiteral("acGaue"), [] { ShowChildForm<TfrGaue>(10); });
    SetActionOpener(QStringLiteral("acDisziplinen"), [] { ShowChildForm<TfrDisziplinen>(10); });
    SetActionOpener(QStringLiteral("acVereine"), [] { ShowChildForm<TfrVereine>(10); });
}
