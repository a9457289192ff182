#include "GuardedConnect.h"

#include "UserInteraction.h"
#include "Wexllib.h"

void ReportSlotError(const std::exception &e)
{
    Ui().error(ExceptionText(e));
}

void ReportUnknownSlotError()
{
    Ui().error(QStringLiteral("Unbekannter Fehler"));
}
