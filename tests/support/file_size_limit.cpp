/*
 * Ignores SIGXFSZ before lowering the file size limit and undoes both in reverse, so the signal
 * cannot kill the process in between.
 */
#include "file_size_limit.h"

#include <csignal>

namespace bl::test {

file_size_limit::file_size_limit(rlim_t bytes)
{
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Only the soft limit changes; an unprivileged process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

file_size_limit::~file_size_limit()
{
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
}

} // namespace bl::test
