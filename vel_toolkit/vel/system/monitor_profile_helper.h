#pragma once

#include <QString>

#include <lcms2.h>

namespace vel {

// The main display's colour profile and readable profile texts. Profiles
// returned here belong to the caller (cmsCloseProfile).
class monitor_profile_helper
{
public:
    static cmsHPROFILE get_primary_display_profile();
    static QString get_profile_description(cmsHPROFILE profile);
};

// The profile's text of the given kind (English, US), empty when it has none.
QString get_profile_info(cmsHPROFILE profile, cmsInfoType info);

} // namespace vel
