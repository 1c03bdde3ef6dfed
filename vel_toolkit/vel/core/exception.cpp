/*
 * Constructing the exception logs its message as critical, so a caught one still leaves a trace.
 */
#include "exception.h"

#include "vel/log/toolkit_log.h"

#include <QString>

namespace vel {

exception::exception(const std::string& message) : std::runtime_error(message)
{
    qCCritical(core_log).noquote() << QString::fromStdString(message);
}

} // namespace vel
