/*
 * Holds the state changes of a request handle: recording an error, marking the end and testing for
 * activity. No signal is emitted here, so the code that ends a handle has to do that itself.
 */
#include "nexo_handle.h"

#include "nexo_log.h"

#include <QMetaMethod>

namespace vel::nexo {

handle::handle(QObject* parent) : QObject(parent) {}

handle::~handle()
{
    // Ends silently: no signal, but pending clean-up and transfer abort still run.
    finished = true;
    transfer_running = false;
    // The member is emptied before the call, so a hook that reaches this handle again cannot run
    // twice.
    if (auto hook = std::exchange(finish_hook, {}))
        hook();
    if (auto action = std::exchange(cancel_action, {}))
        action();
}

// Only records the error; finished stays unchanged, so the handle still counts as active until it
// is ended.
void handle::set_error(request_error kind, const QString& code, const QString& message, const QString& source,
                       const QString& details)
{
    qCWarning(nexo_log, "Handle %p failed, code=\"%s\", text=\"%s\".", static_cast<void*>(this),
              code.toUtf8().constData(), message.toUtf8().constData());
    error_kind = kind;
    error_code = code;
    error_message = message;
    error_source = source.isEmpty() ? QStringLiteral("nexo") : source;
    error_details = details;
}

void handle::emit_terminal()
{
    finished = true;
    transfer_running = false;
    cancel_action = {};
}

bool handle::has_end_listener() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&handle::succeeded))
        || isSignalConnected(QMetaMethod::fromSignal(&handle::failed))
        || isSignalConnected(QMetaMethod::fromSignal(&handle::cancelled));
}

bool handle_is_active(const QPointer<handle>& h)
{
    return h && !h->is_cancelled && !h->finished;
}

} // namespace vel::nexo
