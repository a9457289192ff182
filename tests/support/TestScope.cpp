/*
 * Gives each running test its own QObject: the first call registers a gtest listener, which
 * deletes the object when a test ends, so the next call creates a fresh one.
 */
#include "TestScope.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {
class ScopeListener : public ::testing::EmptyTestEventListener
{
public:
    QObject *scope = nullptr;

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        // Deleting the object also drops connections and timers that use it as their context.
        delete scope;
        scope = nullptr;
    }
};

ScopeListener *g_listener = nullptr;
} // namespace

QObject *TestScope()
{
    if (!g_listener) {
        // The listeners own it.
        g_listener = new ScopeListener;
        ::testing::UnitTest::GetInstance()->listeners().Append(g_listener);
    }
    if (!g_listener->scope)
        g_listener->scope = new QObject;
    return g_listener->scope;
}
