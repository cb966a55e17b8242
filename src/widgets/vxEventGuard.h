#pragma once
// Nothing raises through Qt's event loop: every event handler and slot that
// can raise runs its body through vxGuardEvent (or catches and calls
// HandleEventException itself), which hands the error to the component's own
// error event where it has one, else to the application's error handler.

#include <QString>

#include <exception>
#include <functional>

// Receives an error raised in an event handler; the default writes it to the log.
using TvxApplicationErrorHandler = std::function<void(const QString &AMessage)>;

// Installs the application's error handler (an empty one restores the default);
// returns the one it replaces.
TvxApplicationErrorHandler SetApplicationErrorHandler(TvxApplicationErrorHandler AHandler);

// The message of the exception being handled (inside a catch block).
QString CurrentExceptionMessage();

// Hands the exception being handled to the application's error handler. Call
// it inside a catch block only; it never raises.
void HandleEventException() noexcept;

// Runs ABody; an error it raises goes to the application's error handler.
template <typename F>
void vxGuardEvent(F &&ABody) noexcept
{
    try {
        ABody();
    } catch (...) {
        HandleEventException();
    }
}

// ABody wrapped for a signal connection: run through vxGuardEvent.
template <typename F>
auto vxGuarded(F ABody)
{
    return [ABody]() { vxGuardEvent(ABody); };
}
