#pragma once
// Exceptions must not unwind through Qt's event delivery (Qt does not support it, and the event
// being delivered leaks). Every slot and event handler of ours is therefore entered through one of
// the guards below: an exception is caught where Qt calls our code and handed to the exception
// sink, which the program points at the error log (a report block and the error box).

#include <QObject>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tarvo::ui {

// Called from inside a catch block with the object whose slot or handler failed.
using ExceptionSink = std::function<void(QObject* origin)>;

// Installs the sink (an empty one restores the default, a warning on standard error); returns
// the previous one.
ExceptionSink SetExceptionSink(ExceptionSink sink);

// Hands the exception being handled to the sink; call only inside a catch block. Never throws.
void HandleBoundaryException(QObject* origin) noexcept;

// Runs f; an exception ends in the sink.
template <typename F>
void RunGuarded(QObject* origin, F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleBoundaryException(origin);
    }
}

// For event handlers and event filters that answer whether they took the event: an exception ends
// in the sink and counts as taken, so Qt does not deliver the event on.
template <typename F>
bool GuardedEvent(QObject* origin, F&& f) noexcept
{
    try {
        return std::forward<F>(f)();
    } catch (...) {
        HandleBoundaryException(origin);
        return true;
    }
}

namespace detail {

template <typename F, typename Tuple, std::size_t... I>
constexpr bool invocableWithPrefix(std::index_sequence<I...>)
{
    return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
}

// Calls f with as many leading signal arguments as it takes, as Qt's own connect does.
template <typename F, typename Tuple, std::size_t N = std::tuple_size_v<Tuple>>
void callWithPrefix(F& f, Tuple& args)
{
    if constexpr (invocableWithPrefix<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) { std::invoke(f, std::get<I>(args)...); }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot cannot take the signal's arguments");
        if constexpr (N > 0) callWithPrefix<F, Tuple, N - 1>(f, args);
    }
}

template <typename Receiver, typename Method>
auto bindMember(Receiver* receiver, Method method)
{
    return [receiver, method](auto&&... args) -> decltype(std::invoke(method, receiver, std::forward<decltype(args)>(args)...)) {
        return std::invoke(method, receiver, std::forward<decltype(args)>(args)...);
    };
}

template <typename Slot>
auto guardSlot(const QObject* origin, Slot slot)
{
    return [origin, slot = std::move(slot)](auto&&... args) mutable {
        auto tuple = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
        RunGuarded(const_cast<QObject*>(origin), [&] { callWithPrefix(slot, tuple); });
    };
}

}  // namespace detail

// QObject::connect with the slot behind the guard; the sender is the origin the sink is told of.
template <typename Sender, typename Signal, typename Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        using Receiver = std::remove_const_t<typename QtPrivate::FunctionPointer<Slot>::Object>;
        auto* receiver = const_cast<Receiver*>(static_cast<const Receiver*>(context));
        return QObject::connect(sender, signal, context, detail::guardSlot(sender, detail::bindMember(receiver, slot)), type);
    } else {
        return QObject::connect(sender, signal, context, detail::guardSlot(sender, std::move(slot)), type);
    }
}

// The same without a context object: the connection lives as long as the sender.
template <typename Sender, typename Signal, typename Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Slot slot)
{
    return connectGuarded(sender, signal, sender, std::move(slot));
}

}  // namespace tarvo::ui
