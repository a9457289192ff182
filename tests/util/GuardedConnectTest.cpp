/*
 * Checks that a slot connected through GuardedConnect never lets an exception escape the emitting
 * call. A silent abort is only counted by SlotAbortCount. Any other exception becomes an error
 * text that the test reads back from ScriptedUser. Slots are tried both as lambdas and as member
 * functions that receive the signal's arguments.
 */
#include "Errors.h"
#include "GuardedConnect.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <QAction>

#include <stdexcept>

namespace {
// Records its arguments before throwing, so the test can see that they arrived even though the
// slot fails.
struct Receiver : QObject {
    int calls = 0;
    bool lastChecked = false;
    void toggled(bool checked)
    {
        ++calls;
        lastChecked = checked;
        throw AppError(QStringLiteral("Fehler im Slot"));
    }
};
} // namespace

// Whatever a slot throws ends inside it: a refusal quietly, an error as a message.
TEST(GuardedConnect, ExceptionsEndInsideTheSlot)
{
    // Each case gives its name, the slot to run, and the error texts expected afterwards.
    struct Case { const char *what; std::function<void()> slot; QStringList errors; };
    const Case cases[] = {
        {"silent abort", [] { throw SilentAbort(); }, {}},
        {"error for the user", [] { throw AppError(QStringLiteral("Das ging nicht.")); }, {QStringLiteral("Das ging nicht.")}},
        {"any other exception", [] { throw std::runtime_error("kaputt"); }, {QStringLiteral("kaputt")}},
        {"no exception", [] {}, {}},
    };
    for (const Case &c : cases) {
        ScriptedUser user;
        QAction action;
        GuardedConnect(&action, &QAction::triggered, &action, c.slot);
        // SlotAbortCount is a running total, so only the change across the trigger is checked.
        const int aborts = SlotAbortCount();
        EXPECT_NO_THROW(action.trigger()) << c.what;
        // A count of 1 is expected only in the case named "silent abort".
        EXPECT_EQ(SlotAbortCount() - aborts, QString::fromLatin1(c.what) == QLatin1String("silent abort") ? 1 : 0) << c.what;
        EXPECT_EQ(user.texts(QStringLiteral("error")), c.errors) << c.what;
    }
}

TEST(GuardedConnect, MemberSlotsGetTheSignalsArguments)
{
    ScriptedUser user;
    QAction action;
    action.setCheckable(true);
    Receiver receiver;
    GuardedConnect(&action, &QAction::toggled, &receiver, &Receiver::toggled);
    // On a checkable action, setChecked(true) emits toggled(true), which reaches the member slot
    // as checked.
    EXPECT_NO_THROW(action.setChecked(true));
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_TRUE(receiver.lastChecked);
    EXPECT_EQ(user.texts(QStringLiteral("error")), QStringList{QStringLiteral("Fehler im Slot")});
}
