/*
 * Stands in for the C library's rename calls in the test process, counts them while armed, and
 * makes a chosen one fail or kill the process. The wrappers ask faultHere() first and otherwise
 * call the real function. The counters are shared by the whole process, so only one seam can be
 * armed at a time. The two helpers that kill do so in a forked child and read the signal from its
 * exit status.
 */
#include "file_fault_seams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> armedAt{0}; // 0: the seam is off
std::atomic<int> seen{0};
std::atomic<bool> kills{false};

// True when this rename is to fail; never returns for a kill.
bool faultHere()
{
    if (armedAt.load() == 0)
        return false;
    // Equal only once: with n = 2 the first call passes, the second is hit and the third passes
    // again.
    if (++seen != armedAt.load())
        return false;
    if (kills.load())
        ::kill(::getpid(), SIGKILL);
    errno = EIO;
    return true;
}

void arm(int n, fixture::RenameFault fault)
{
    seen = 0;
    kills = fault == fixture::RenameFault::Kill;
    // Set last, because a value other than 0 switches the seam on.
    armedAt = n;
}

template<class Fn>
Fn next(const char* name)
{
    // RTLD_NEXT skips this definition; a plain lookup could find the wrapper itself and recurse.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return faultHere() ? -1 : real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return faultHere() ? -1 : real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return faultHere() ? -1 : real(fromDir, from, toDir, to, flags);
}

} // extern "C"

namespace fixture {

RenameSeam::RenameSeam(int n, RenameFault fault)
{
    arm(n, fault);
}

RenameSeam::~RenameSeam()
{
    armedAt = 0;
}

int RenameSeam::renames() const
{
    return seen.load();
}

namespace {

// The signal that ended a forked child running `work` after `setUp`; 0 when it finished.
int signalEndingChild(const std::function<void()>& setUp, const std::function<void()>& work)
{
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        setUp();
        work();
        ::_exit(0);
    }
    int status = 0;
    // No signal has the number -1, so both callers report false when the fork or the wait fails.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

bool killedAtRename(int n, const std::function<void()>& work)
{
    return signalEndingChild([n] { arm(n, RenameFault::Kill); }, work) == SIGKILL;
}

bool killedWritingPast(long bytes, const std::function<void()>& work)
{
    const auto limit = [bytes] {
        rlimit size{};
        ::getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &size);
        // If the signal were ignored, the write would fail with an error and the child would live
        // on.
        std::signal(SIGXFSZ, SIG_DFL);
    };
    return signalEndingChild(limit, work) == SIGXFSZ;
}

} // namespace fixture
