#pragma once

#include "vel/log/console_capture.h"

#include <ostream>
#include <streambuf>
#include <string>

namespace vel {

// Tee stream buffer for a console stream: every write goes to the stream's previous buffer and into the
// capture, under the capture's one lock. It keeps no put area of its own, so writes from several threads
// never share an unguarded buffer.
template<typename CharT, typename Traits = std::char_traits<CharT>>
class copy_streambuf : public std::basic_streambuf<CharT, Traits>
{
public:
    using int_type = typename Traits::int_type;

    copy_streambuf(std::basic_ostream<CharT, Traits>& target_stream, console_capture& copy_target)
        : previous(target_stream.rdbuf()), target(target_stream), copy(copy_target)
    {
        target.rdbuf(this);
        target.clear();
    }

    ~copy_streambuf() override
    {
        target.rdbuf(previous);
        target.clear();
    }

    copy_streambuf(const copy_streambuf&) = delete;
    copy_streambuf& operator=(const copy_streambuf&) = delete;

protected:
    std::streamsize xsputn(const CharT* data, std::streamsize count) override
    {
        if (count <= 0)
            return 0;
        const std::string bytes = as_bytes(data, count);
        copy.write(bytes.data(), bytes.size(), [&] {
            if (previous) {
                previous->sputn(data, count);
                previous->pubsync();
            }
        });
        return count;
    }

    int_type overflow(int_type c) override
    {
        if (Traits::eq_int_type(c, Traits::eof()))
            return Traits::not_eof(c);
        const CharT ch = Traits::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

    int sync() override { return 0; }

private:
    static std::string as_bytes(const CharT* data, std::streamsize count)
    {
        std::string bytes;
        bytes.reserve(std::size_t(count));
        for (std::streamsize i = 0; i < count; ++i)
            bytes.push_back(char(data[i]));
        return bytes;
    }

    std::basic_streambuf<CharT, Traits>* previous;
    std::basic_ostream<CharT, Traits>& target;
    console_capture& copy;
};

} // namespace vel
