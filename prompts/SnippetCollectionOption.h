#pragma once

#include <QtGlobal>

namespace vel {

// Bits of a collection's option words and of a snippet's `options`.
namespace SnippetCollectionOption {
enum : quint32 {
    StoreAsZip = 1,
    CacheReferencePictures = 2,
};
} // namespace SnippetCollectionOption

} // namespace vel
