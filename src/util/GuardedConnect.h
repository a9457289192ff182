#pragma once

#include "Errors.h"
#include "ProgramEnd.h"

#include <QObject>

#include <exception>
#include <type_traits>
#include <utility>

// Shows an error that ended a slot (the silent abort has told the user already).
void ReportSlotError(const std::exception &e);
void ReportUnknownSlotError();
// Counts the silent aborts that ended a slot, so that a caller can tell that an action was refused.
void NoteSlotAbort();
int SlotAbortCount();

// Runs a slot so that no exception unwinds through Qt's own frames: the silent abort and the
// program's end end it quietly, any other error is shown as a message.
template <class F>
void RunGuarded(F &&slot)
{
    try {
        std::forward<F>(slot)();
    } catch (const ProgramEnd &) {
        NoteSlotAbort();
    } catch (const SilentAbort &) {
        NoteSlotAbort();
    } catch (const std::exception &e) {
        ReportSlotError(e);
    } catch (...) {
        ReportUnknownSlotError();
    }
}

namespace GuardedDetail {
template <class T>
struct Callable : Callable<decltype(&std::decay_t<T>::operator())> {};
template <class C, class R, class... A>
struct Callable<R (C::*)(A...) const> {
    template <class F>
    static auto wrap(F f)
    {
        return [f = std::move(f)](A... args) { RunGuarded([&] { f(std::forward<A>(args)...); }); };
    }
};
template <class C, class R, class... A>
struct Callable<R (C::*)(A...)> {
    template <class F>
    static auto wrap(F f)
    {
        return [f = std::move(f)](A... args) mutable { RunGuarded([&] { f(std::forward<A>(args)...); }); };
    }
};
} // namespace GuardedDetail

// QObject::connect for every action and slot of the program: the slot runs under RunGuarded.
template <class Sender, class Signal, class Receiver, class Obj, class Ret, class... A>
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, Receiver *receiver, Ret (Obj::*slot)(A...),
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, receiver,
        [receiver, slot](A... args) { RunGuarded([&] { (receiver->*slot)(std::forward<A>(args)...); }); }, type);
}

template <class Sender, class Signal, class Functor>
    requires(!std::is_member_function_pointer_v<Functor>)
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, const QObject *context, Functor slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, context, GuardedDetail::Callable<Functor>::wrap(std::move(slot)), type);
}

template <class Sender, class Signal, class Functor>
    requires(!std::is_member_function_pointer_v<Functor>)
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, Functor slot)
{
    return GuardedConnect(sender, signal, sender, std::move(slot));
}
