#pragma once

#include <atomic>

// One request sent to the relay. The user's cancel only marks it; its result is dropped when it arrives.
class job_ai_processing
{
public:
    std::atomic<bool> cancelled{false};
};
