/*
 * Keeps the outcome of one request and, through begin_finish, admits a single emission of
 * finished, and none after cancel.
 */
#include "base_handle.h"

#include "relay_log.h"

#include <QMetaMethod>

namespace vel::api_proxy {

base_handle::base_handle(QObject* parent)
    : QObject(parent)
{
}

void base_handle::cancel()
{
    cancelled = true;
}

void base_handle::mark_error(ApiError code, const QString& text)
{
    qCWarning(relaygate_common, "Setting handle %p to error state, code=%d, text=\"%s\".",
        static_cast<const void*>(this), int(code), text.toUtf8().constData());
    success = false;
    error = code;
    error_text = text;
    emit_finished();
}

// metaObject is virtual, so the search by name reaches the signal that a subclass declares, which
// this class cannot name itself.
bool base_handle::has_finished_receiver() const
{
    const QMetaObject* meta = metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == "finished")
            return isSignalConnected(method);
    }
    return false;
}

bool base_handle::begin_finish()
{
    if (finished_emitted || cancelled)
        return false;
    // Set before the caller emits, so a receiver that triggers completion again is refused.
    finished_emitted = true;
    return true;
}

} // namespace vel::api_proxy
