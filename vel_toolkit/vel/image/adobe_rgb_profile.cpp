/*
 * Reads a colour profile from the program's Qt resources and opens it with Little CMS straight
 * from memory.
 */
#include "adobe_rgb_profile.h"
#include "vel/log/toolkit_log.h"

#include <QFile>

#include <lcms2.h>

namespace vel {

QByteArray adobe_rgb_profile_bytes()
{
    QFile file(QString::fromLatin1(adobe_rgb_profile_resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void* load_adobe_rgb_profile()
{
    const QByteArray bytes = adobe_rgb_profile_bytes();
    if (bytes.isEmpty()) {
        qCWarning(image_log) << "Couldn't load embedded AdobeRGB profile!";
        return nullptr;
    }
    // Bytes that are no valid profile also give null, without the warning above.
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

} // namespace vel
