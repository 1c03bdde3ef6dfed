#pragma once

#include <functional>

// Fault injection for file replacements: at the rename that ends every one
// (this process's rename, renameat and renameat2 pass through here), and at
// the writes before it.
namespace fixture {

enum class RenameFault { Fail, Kill };

// While it lives, the n-th rename (from 1) fails with EIO, or ends the process
// with SIGKILL before anything is renamed; the other renames go through.
class RenameSeam
{
public:
    RenameSeam(int n, RenameFault fault);
    ~RenameSeam();
    RenameSeam(const RenameSeam&) = delete;
    RenameSeam& operator=(const RenameSeam&) = delete;

    // Renames asked for since the seam was made, the faulty one included.
    int renames() const;
};

// Runs `work` in a forked child that is killed at its n-th rename. True when
// it was killed there; false when it finished first (no n-th rename).
bool killedAtRename(int n, const std::function<void()>& work);

// Runs `work` in a forked child that is killed (SIGXFSZ) by its first write
// that makes a file larger than `bytes`. True when it was killed so.
bool killedWritingPast(long bytes, const std::function<void()>& work);

} // namespace fixture
