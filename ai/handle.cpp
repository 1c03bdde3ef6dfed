/*
 * Emits finished with the handle itself, if begin_finish allows it.
 */
#include "handle.h"

namespace vel::api_proxy {

handle::handle(QObject* parent)
    : base_handle(parent)
{
}

void handle::emit_finished()
{
    if (begin_finish())
        emit finished(this);
}

} // namespace vel::api_proxy
