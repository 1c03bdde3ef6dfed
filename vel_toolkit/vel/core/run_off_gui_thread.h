#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace vel {

// Runs work on Qt's global pool, then done with its result on the context's
// thread. done never runs once the context is gone: the watcher is its child,
// so the result of work that ends later is dropped with it.
template<class Work, class Done>
void run_off_gui_thread(QObject* context, Work work, Done done)
{
    using result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         // Taken, not copied: a decoded picture is large.
                         done(watcher->future().takeResult());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace vel
