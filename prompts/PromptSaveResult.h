/*
 * Carries the outcome of a save, failed until `ok` is set.
 */
#pragma once

#include "Snippet.h"

namespace vel {

struct PromptSaveResult
{
    bool ok = false;
    Snippet snippet;
};

} // namespace vel
