#pragma once

#include <stdexcept>
#include <string>

namespace vel {

// The toolkit's image error. Its message goes to standard error when it is made.
class exception : public std::runtime_error
{
public:
    explicit exception(const std::string& message);
};

} // namespace vel
