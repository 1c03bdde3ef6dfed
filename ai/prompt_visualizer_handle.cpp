/*
 * Announces a prompt request's end with a signal that carries the handle itself.
 */
#include "prompt_visualizer_handle.h"

namespace vel::api_proxy {

prompt_visualizer_handle::prompt_visualizer_handle(QObject* parent)
    : base_handle(parent)
{
}

void prompt_visualizer_handle::emit_finished()
{
    if (begin_finish())
        emit finished(this);
}

} // namespace vel::api_proxy
