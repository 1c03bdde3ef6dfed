/*
 * Checks how a display's ICC profile is found and how its description text is read. The tests
 * build sRGB profiles with a chosen description, write them to a temporary directory and point an
 * environment variable or a setting at them; the description read back then shows which file was
 * loaded. Both overrides outlive a single test, so init() clears them before each one. The closing
 * test holds the built-in Adobe RGB profile against known numbers.
 */
#include "bl_test_main.h"

#include "platform/display_icc_profile.h"
#include "vel/image/adobe_rgb_profile.h"
#include "vel/image/icc_profile_bytes.h"
#include "vel/system/monitor_profile_helper.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <lcms2.h>

namespace {

// cmsWriteTag keeps its own copy of the text, so the cmsMLU can be freed before the profile is
// serialised. The bytes must be taken before the profile is closed.
QByteArray srgb_with_description(const char* description)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    const QByteArray bytes = vel::icc_profile_bytes(profile);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

// The main display's profile (through the override the stand-in honours) and
// profile description texts.
class test_monitor_profile_helper : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Gives the full path, or an empty string if the file can't be opened. The QFile closes as it
    // goes out of scope, so the bytes are written out before the caller passes the path on.
    QString write_file(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return f.fileName();
    }

private slots:
    void init()
    {
        qunsetenv(platform::display_icc_profile::environment_variable);
        QSettings().remove(platform::display_icc_profile::settings_key);
    }

    void description_is_exact()
    {
        const QByteArray bytes = srgb_with_description("Studio Display");
        cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        QVERIFY(profile);
        const QString text = vel::monitor_profile_helper::get_profile_description(profile);
        QCOMPARE(text, QString("Studio Display"));
        // lcms2 counts the terminating null in the size it reports; a conversion that kept it
        // would give 15 characters here instead of 14.
        QVERIFY(!text.contains(QChar(u'\0')));
        cmsCloseProfile(profile);
    }

    void null_profile_gives_empty_texts()
    {
        QVERIFY(vel::monitor_profile_helper::get_profile_description(nullptr).isEmpty());
        QVERIFY(vel::get_profile_info(nullptr, cmsInfoCopyright).isEmpty());
    }

    void display_profile_from_environment_file()
    {
        const QString file = write_file("display.icc", srgb_with_description("Env Display"));
        qputenv(platform::display_icc_profile::environment_variable, file.toLocal8Bit());
        cmsHPROFILE profile = vel::monitor_profile_helper::get_primary_display_profile();
        QVERIFY(profile);
        QCOMPARE(vel::monitor_profile_helper::get_profile_description(profile), QString("Env Display"));
        cmsCloseProfile(profile);
    }

    void display_profile_from_setting()
    {
        const QString file = write_file("setting.icc", srgb_with_description("Setting Display"));
        QSettings().setValue(platform::display_icc_profile::settings_key, file);
        cmsHPROFILE profile = vel::monitor_profile_helper::get_primary_display_profile();
        QVERIFY(profile);
        QCOMPARE(vel::monitor_profile_helper::get_profile_description(profile), QString("Setting Display"));
        cmsCloseProfile(profile);
    }

    void display_without_profile_gives_null()
    {
        // No override, and offscreen there is no X connection: none, with one message.
        QTest::ignoreMessage(QtDebugMsg, "Requested screen has no ICC profile assocciated");
        // ignoreMessage fails the test if its message never arrives, so the null result and the
        // log line are both checked.
        QVERIFY(!vel::monitor_profile_helper::get_primary_display_profile());
    }

    void unreadable_profile_bytes_give_null()
    {
        // These 20 bytes are shorter than the 128-byte ICC header, so the file can be read but not
        // parsed as a profile.
        const QString file = write_file("broken.icc", QByteArray("not a profile at all"));
        qputenv(platform::display_icc_profile::environment_variable, file.toLocal8Bit());
        QTest::ignoreMessage(QtDebugMsg, "cmsOpenProfileFromMem failed");
        QVERIFY(!vel::monitor_profile_helper::get_primary_display_profile());
    }

    void built_in_adobe_rgb_profile()
    {
        cmsHPROFILE profile = static_cast<cmsHPROFILE>(vel::load_adobe_rgb_profile());
        QVERIFY(profile);
        QVERIFY(vel::monitor_profile_helper::get_profile_description(profile).startsWith("Adobe RGB (1998)"));
        QCOMPARE(cmsGetColorSpace(profile), cmsSigRgbData);
        // Colorants of the published primaries, adapted to D50 (Bradford).
        struct colorant { cmsTagSignature tag; double x, y, z; };
        // The three rows add up to the D50 white point: X 0.6097 + 0.2053 + 0.1492 = 0.9642, Y
        // 1.0000, Z 0.8250.
        const colorant expected[] = {{cmsSigRedColorantTag, 0.6097, 0.3111, 0.0195},
                                     {cmsSigGreenColorantTag, 0.2053, 0.6257, 0.0609},
                                     {cmsSigBlueColorantTag, 0.1492, 0.0632, 0.7446}};
        for (const colorant& c : expected) {
            // The tag data belongs to the profile: it must not be freed, and it is gone after
            // cmsCloseProfile.
            const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, c.tag));
            QVERIFY(xyz);
            QVERIFY2(qAbs(xyz->X - c.x) < 0.002 && qAbs(xyz->Y - c.y) < 0.002 && qAbs(xyz->Z - c.z) < 0.002,
                     qPrintable(QString("%1 %2 %3").arg(xyz->X).arg(xyz->Y).arg(xyz->Z)));
        }
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag));
        QVERIFY(curve);
        // 563 / 256 is 2.19921875. cmsEstimateGamma returns -1 for a curve too far from a pure
        // power function, which fails this comparison as well.
        QVERIFY(qAbs(cmsEstimateGamma(curve, 0.001) - 563.0 / 256.0) < 0.001);
        cmsCloseProfile(profile);
    }
};

BL_TEST_GUILESS_MAIN(test_monitor_profile_helper)
#include "test_monitor_profile_helper.moc"
