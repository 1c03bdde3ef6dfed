#pragma once

namespace vel {

// FreeImage and Little CMS set-up for the whole process: made once by
// image_freeimage::init, undone at process exit once the image threads have ended.
class freeimage_library_init
{
public:
    freeimage_library_init();
    ~freeimage_library_init();
    freeimage_library_init(const freeimage_library_init&) = delete;
    freeimage_library_init& operator=(const freeimage_library_init&) = delete;
};

} // namespace vel
