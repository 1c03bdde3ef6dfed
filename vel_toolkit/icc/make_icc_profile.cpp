// Build-time tool: writes a matrix/shaper RGB display profile made from
// published chromaticities and a pure gamma curve, so the program ships
// profiles it generated itself.
//
// make_icc_profile <out.icc> <description> <white x> <white y>
//                  <red x> <red y> <green x> <green y> <blue x> <blue y> <gamma>

#include <lcms2.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool parse(const char* text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

bool write_text_tag(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    const bool ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 12) {
        std::fprintf(stderr, "usage: %s out.icc description wx wy rx ry gx gy bx by gamma\n", argv[0]);
        return 2;
    }
    double v[9];
    for (int i = 0; i < 9; ++i) {
        if (!parse(argv[3 + i], &v[i])) {
            std::fprintf(stderr, "not a number: %s\n", argv[3 + i]);
            return 2;
        }
    }
    const cmsCIExyY white{v[0], v[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{v[2], v[3], 1.0}, {v[4], v[5], 1.0}, {v[6], v[7], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, v[8]);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = curve ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    cmsFreeToneCurve(curve);
    if (!profile) {
        std::fprintf(stderr, "could not build the profile\n");
        return 1;
    }
    cmsSetProfileVersion(profile, 2.1);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
    const bool ok = write_text_tag(profile, cmsSigProfileDescriptionTag, argv[2])
        && write_text_tag(profile, cmsSigCopyrightTag, "No copyright, use freely")
        && cmsMD5computeID(profile) && cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    if (!ok) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
