#pragma once

#include "thread.h"

namespace vel {

// A worker whose destruction waits for its system thread to end.
class thread_wait : public thread
{
public:
    using thread::thread;
    ~thread_wait() override { join(); }
};

} // namespace vel
