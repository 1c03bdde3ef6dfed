#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace vel {

// Thread-safe, bounded copy of everything written to the console streams.
class console_capture
{
public:
    explicit console_capture(std::size_t cap_bytes);

    // Appends data and runs also_write under the same lock, so console and copy keep one order.
    void write(const char* data, std::size_t size, const std::function<void()>& also_write);

    struct drained
    {
        std::string text;
        std::size_t dropped = 0;
    };
    // Takes and empties the collected text, with the bytes dropped since the last take.
    drained take();

private:
    std::mutex mutex;
    std::string text;
    std::size_t cap;
    std::size_t dropped = 0;
};

} // namespace vel
