/*
 * Reads the main display's ICC profile into an lcms2 handle and extracts texts from profiles.
 * Missing data or a failed call gives a null handle or an empty string, and a null handle is
 * accepted when asking for text.
 */
#include "monitor_profile_helper.h"
#include "vel/log/toolkit_log.h"

#include "platform/display_icc_profile.h"

#include <QByteArray>
#include <QDebug>

#include <vector>

namespace vel {

cmsHPROFILE monitor_profile_helper::get_primary_display_profile()
{
    const QByteArray bytes = platform::display_icc_profile::primary_display_bytes();
    if (bytes.isEmpty()) {
        qCDebug(system_log, "Requested screen has no ICC profile assocciated");
        return nullptr;
    }
    // lcms2 copies a block it opens for reading, so the profile stays usable after bytes is
    // destroyed.
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!profile)
        qCDebug(system_log, "cmsOpenProfileFromMem failed");
    return profile;
}

QString monitor_profile_helper::get_profile_description(cmsHPROFILE profile)
{
    return get_profile_info(profile, cmsInfoDescription);
}

QString get_profile_info(cmsHPROFILE profile, cmsInfoType info)
{
    if (!profile)
        return {};
    // Without a buffer the call only reports the size needed; the second call fetches the text.
    const cmsUInt32Number needed = cmsGetProfileInfo(profile, info, "en", "US", nullptr, 0);
    if (needed == 0)
        return {};
    // Size is in bytes; round up to whole wide characters and keep one zero.
    std::vector<wchar_t> buffer(needed / sizeof(wchar_t) + 1, L'\0');
    if (cmsGetProfileInfo(profile, info, "en", "US", buffer.data(), needed) == 0)
        return {};
    // The whole buffer is converted, padding included, so the text must be cut at the first zero.
    QString text = QString::fromWCharArray(buffer.data(), qsizetype(buffer.size()));
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

} // namespace vel
