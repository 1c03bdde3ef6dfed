#pragma once

#include "image_thread_registry.h"
#include "vel/core/run_off_gui_thread.h"

#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace vel {

// Runs work that uses the image libraries on a thread they outlast (see
// image_thread_registry), then done with its result on the context's thread;
// done never runs once the context is gone. On the caller's thread when no
// thread can be had, done still coming later.
template<class Work, class Done>
void decode_off_gui_thread(QObject* context, Work work, Done done)
{
    using result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<result>>();
    promise->start();
    when_ready(context, promise->future(), std::move(done));
    auto run = [promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    };
    if (!image_thread_registry::run_detached(run))
        run();
}

} // namespace vel
