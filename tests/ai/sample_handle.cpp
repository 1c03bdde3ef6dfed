/*
 * Emits finished, with the handle itself, only if begin_finish returns true.
 */
#include "sample_handle.h"

namespace bl::test {

void sample_handle::emit_finished()
{
    if (begin_finish())
        emit finished(this);
}

} // namespace bl::test
