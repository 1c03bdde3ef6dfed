#pragma once

#include <QtGlobal>

namespace vel {

// The bytes that the decodes of pictures running at the same time hold
// together: one budget for the whole program, as large as the budget of one
// decode (decode_byte_budget()). A decode reserves what its header says it
// will take before it starts and gives it back when it ends, so that tiles,
// drops and relay results decoded side by side stay within it together.
// Thread-safe.
class decode_budget
{
public:
    // Bytes held for one decode until it goes out of scope. Movable.
    class reservation
    {
    public:
        reservation() = default;
        reservation(reservation&& other) noexcept;
        reservation& operator=(reservation&& other) noexcept;
        reservation(const reservation&) = delete;
        reservation& operator=(const reservation&) = delete;
        ~reservation();

        // False when the bytes were refused: the decode must not start.
        bool granted() const { return granted_; }
        explicit operator bool() const { return granted_; }
        qint64 bytes() const { return bytes_; }
        // Gives the bytes back early.
        void release();

    private:
        friend class decode_budget;
        reservation(qint64 bytes, bool granted) : bytes_(bytes), granted_(granted) {}

        qint64 bytes_ = 0;
        bool granted_ = false;
    };

    // Waits, in the order of asking, until the bytes fit beside what the
    // running decodes hold; refused at once when they exceed the whole budget.
    // The GUI thread and a thread that holds a reservation already (it would
    // wait for itself) never wait: they get the bytes only when they fit now.
    static reservation reserve(qint64 bytes);

    // The whole budget, and what the running decodes hold of it now.
    static qint64 total();
    static qint64 held();
};

} // namespace vel
