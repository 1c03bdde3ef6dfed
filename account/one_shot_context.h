#pragma once

#include <QObject>

#include <initializer_list>

namespace myvel {

// Ends a receiver of one-shot connections: no later signal of the senders
// reaches it, even in the same turn of the event loop, and it goes at the next.
inline void end_one_shot_context(QObject* context, std::initializer_list<const QObject*> senders)
{
    for (const QObject* sender : senders)
        if (sender)
            QObject::disconnect(sender, nullptr, context, nullptr);
    context->deleteLater();
}

} // namespace myvel
