#pragma once

#include <stdexcept>
#include <string>

namespace vel {

// What a failed toolkit assertion throws; what() is the full assertion text.
class toolkit_assert_failure : public std::logic_error
{
public:
    explicit toolkit_assert_failure(const std::string& text) : std::logic_error(text) {}
};

// Returns when condition holds, else throws toolkit_assert_failure with
// assert "<condition_text>" failed at <file>:<line> in <function>\n
void toolkit_assert(bool condition, const char* file, int line, const char* function, const char* condition_text);

} // namespace vel

#define VEL_ASSERT(cond) ::vel::toolkit_assert(static_cast<bool>(cond), __FILE__, __LINE__, __PRETTY_FUNCTION__, #cond)
