/*
 * Builds the message text only after a check has failed, so an assertion that passes costs one
 * branch and no string work.
 */
#include "toolkit_assert.h"

namespace vel {

void toolkit_assert(bool condition, const char* file, int line, const char* function, const char* condition_text)
{
    if (condition)
        return;
    std::string text = "assert \"";
    text += condition_text;
    text += "\" failed at ";
    text += file;
    text += ":";
    text += std::to_string(line);
    text += " in ";
    text += function;
    text += "\n";
    throw toolkit_assert_failure(text);
}

} // namespace vel
