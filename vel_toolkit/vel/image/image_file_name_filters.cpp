/*
 * Keeps the patterns in one function-local list, built on the first call and returned by
 * reference, so callers share it without copying and can hold the reference while the program
 * runs.
 */
#include "image_file_name_filters.h"

namespace vel {

const QStringList& imageFileNameFilters()
{
    static const QStringList filters{
        "*.png", "*.jpg", "*.jpeg", "*.jif", "*.jfif", "*.jfi", "*.jpe", "*.gif",
        "*.bmp", "*.tif", "*.tiff", "*.psd", "*.tga", "*.targa", "*.jp2", "*.j2k",
        "*.j2c", "*.ico", "*.hdr", "*.cut", "*.dds", "*.exr", "*.g3", "*.iff",
        "*.lbm", "*.jng", "*.jxr", "*.wdp", "*.hdp", "*.koa", "*.mng", "*.pbm",
        "*.pcd", "*.pcx", "*.pfm", "*.pgm", "*.pct", "*.pict", "*.pic", "*.ppm",
        "*.ras", "*.sgi", "*.wap", "*.wbmp", "*.wbm", "*.webp", "*.xbm", "*.xpm"};
    return filters;
}

} // namespace vel
