#include "adobe_rgb_profile.h"

#include <QFile>

#include <lcms2.h>

#include <iostream>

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
        std::cout << "Couldn't load embedded AdobeRGB profile!" << std::endl;
        return nullptr;
    }
    return cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

} // namespace vel
