#include "exception.h"

#include <iostream>

namespace vel {

exception::exception(const std::string& message) : std::runtime_error(message)
{
    std::cerr << message << std::endl;
}

} // namespace vel
