#pragma once

#include "PromptSaveRequest.h"
#include "PromptSaveResult.h"

namespace vel {

class SnippetCollection;

// Rewrites a stored prompt under its own file name: the new content replaces
// the file atomically, so a failed write leaves the old prompt as it was. The
// card description and picture of the file are kept.
PromptSaveResult replacePromptInPlace(SnippetCollection* collection, const Snippet& existing,
                                      PromptSaveRequest request);

} // namespace vel
