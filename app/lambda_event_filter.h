#pragma once

#include <QObject>

#include <functional>

// An event filter on its parent object that hands every event to a callback; true from the
// callback consumes the event.
class lambda_event_filter : public QObject
{
public:
    using callback_type = std::function<bool(QObject*, QEvent*)>;

    lambda_event_filter(QObject* watched, callback_type callback);
    ~lambda_event_filter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    callback_type callback;
};
