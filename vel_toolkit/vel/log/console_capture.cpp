/*
 * Collects console text in a bounded string and hands it over whole, with writers and the reader
 * sharing one mutex.
 */
#include "vel/log/console_capture.h"

#include "vel/log/log_text_limit.h"

namespace vel {

console_capture::console_capture(std::size_t cap_bytes) : cap(cap_bytes) {}

void console_capture::write(const char* data, std::size_t size, const std::function<void()>& also_write)
{
    std::lock_guard lock(mutex);
    text.append(data, size);
    dropped += drop_oldest_lines(text, cap);
    if (also_write)
        also_write();
}

console_capture::drained console_capture::take()
{
    std::lock_guard lock(mutex);
    drained result{std::move(text), dropped};
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    text.clear();
    dropped = 0;
    return result;
}

} // namespace vel
