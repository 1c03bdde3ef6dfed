#pragma once

#include <sys/resource.h>

namespace bl::test {

// While it lives, no file of this process may grow beyond `bytes`: writes past
// it fail with EFBIG (SIGXFSZ is ignored meanwhile), as on a full disk.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace bl::test
