#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace vel {

// Calls done with the future's result on the context's thread once it is
// there. done never runs once the context is gone: the watcher is its child,
// so a result that comes later is dropped with it.
template<class Result, class Done>
void when_ready(QObject* context, QFuture<Result> future, Done done)
{
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         // Taken, not copied: a decoded picture is large.
                         done(watcher->future().takeResult());
                     });
    watcher->setFuture(std::move(future));
}

// Runs work on Qt's global pool, then done with its result on the context's
// thread (see when_ready).
template<class Work, class Done>
void run_off_gui_thread(QObject* context, Work work, Done done)
{
    when_ready(context, QtConcurrent::run(std::move(work)), std::move(done));
}

} // namespace vel
