/*
 * Ties FreeImage's start and stop to the lifetime of an object, and sends the errors of FreeImage
 * and Little CMS to stderr.
 */
#include "freeimage_library_init.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <cstdio>

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message)
{
    // An unknown format has no name to look up; a null name or message is replaced below, as %s
    // must not get a null pointer.
    const char* format = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
    std::fprintf(stderr, "\nFreeImage Error (fif=%d, format=%s Format): '%s'\n", int(fif), format ? format : "Unknown",
                 message ? message : "");
    std::fflush(stderr);
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    std::fprintf(stderr, "LCMS2 Error (%u): %s\n", unsigned(code), text ? text : "");
    std::fflush(stderr);
}

namespace vel {

freeimage_library_init::freeimage_library_init()
{
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(FreeImageErrorHandler);
    cmsSetLogErrorHandler(LCMS2ErrorHandler);
}

freeimage_library_init::~freeimage_library_init()
{
    FreeImage_DeInitialise();
}

} // namespace vel
