/*
 * Asks Little CMS for the size first, then writes into a buffer of that size; either failure gives
 * empty bytes.
 */
#include "icc_profile_bytes.h"

#include <lcms2.h>

namespace vel {

QByteArray icc_profile_bytes(void* profile)
{
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

} // namespace vel
