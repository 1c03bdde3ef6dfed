/*
 * Routes the watched object's events through a callback; as its child, the filter is deleted with
 * it.
 */
#include "lambda_event_filter.h"

lambda_event_filter::lambda_event_filter(QObject* watched, callback_type cb) : QObject(watched), callback(std::move(cb))
{
    watched->installEventFilter(this);
}

lambda_event_filter::~lambda_event_filter() = default;

bool lambda_event_filter::eventFilter(QObject* watched, QEvent* event)
{
    // With an empty callback the event goes on to the object.
    return callback ? callback(watched, event) : false;
}
