#pragma once

#include <atomic>

class window_generation;
struct ai_request_data;

namespace vel::api_proxy {
class handle;
}

// One request sent to the relay. The user's cancel only marks it; its result is dropped when it arrives.
class job_ai_processing
{
public:
    std::atomic<bool> cancelled{false};

    // Saves the request's answer into the project folder, unless the job was cancelled.
    void completed(window_generation& generation, vel::api_proxy::handle* handle, const ai_request_data& request);
};
