/*
 * Counts the silent aborts that RunGuarded catches in slots, and shows other slot errors in the
 * default interaction's error dialog.
 */
#include "GuardedConnect.h"

#include "UserInteraction.h"
#include "Wexllib.h"

namespace {
int g_slotAborts = 0;
} // namespace

void NoteSlotAbort()
{
    ++g_slotAborts;
}

int SlotAbortCount()
{
    return g_slotAborts;
}

void ReportSlotError(const std::exception &e)
{
    Ui().error(ExceptionText(e));
}

void ReportUnknownSlotError()
{
    Ui().error(QStringLiteral("Unbekannter Fehler"));
}
