/*
 * Starts and stops FreeImage and routes the error messages of FreeImage and Little CMS into the
 * toolkit's log categories.
 */
#include "freeimage_library_init.h"

#include <FreeImage.h>
#include <lcms2.h>

#include "vel/log/toolkit_log.h"

#include <string>

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* message)
{
    const char* format = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
    // noquote keeps Qt from quoting the text and escaping its newline. A null message or format
    // name is replaced, as std::string cannot take a null pointer.
    qCWarning(vel::image_log).noquote() << QString::fromStdString(
        std::string("\nFreeImage Error (fif=") + std::to_string(int(fif)) +
        ", format=" + (format ? format : "Unknown") + " Format): '" + (message ? message : "") + "'");
}

void LCMS2ErrorHandler(cmsContext, cmsUInt32Number code, const char* text)
{
    qCWarning(vel::transform_log).noquote() << QString::fromStdString(
        std::string("LCMS2 Error (") + std::to_string(unsigned(code)) + "): " + (text ? text : ""));
}

namespace vel {

freeimage_library_init::freeimage_library_init()
{
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(FreeImageErrorHandler);
    // This sets the handler of the default context.
    cmsSetLogErrorHandler(LCMS2ErrorHandler);
}

freeimage_library_init::~freeimage_library_init()
{
    FreeImage_DeInitialise();
}

} // namespace vel
