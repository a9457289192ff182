#pragma once

#include <QtGlobal>

#include <functional>

// What a window hears of one transfer; every member is optional. The events arrive on the
// UI thread while the transfer keeps the event loop running.
struct TransferEvents {
    // A transfer starts; total is 0 while the size is unknown.
    std::function<void(qint64 total, bool upload)> begin;
    // Bytes done so far and the total known by now.
    std::function<void(qint64 done, qint64 total)> work;
    std::function<void()> end;
};
