/*
 * Defers callbacks to the event loop with zero-length timers; an empty callback is dropped before
 * any timer starts.
 */
#include "nexo_credential_store.h"

#include <QPointer>
#include <QTimer>

namespace vel::nexo {

void run_later(QObject* context, std::function<void()> fn)
{
    if (!fn)
        return;
    if (!context) {
        QTimer::singleShot(0, std::move(fn));
        return;
    }
    QTimer::singleShot(0, context, std::move(fn));
}

} // namespace vel::nexo
