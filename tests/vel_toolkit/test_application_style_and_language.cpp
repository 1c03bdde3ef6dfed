/*
 * Checks the style hints that control widget behaviour, the choice of the interface language, the
 * rewriting of shortcut texts and the conversion between local file URLs and a macOS pasteboard
 * type. The language tests share the "lang" key in the default QSettings, which is cleared before
 * each test function. The other tests build their own objects, though the style and the drag
 * converter are installed for the whole process.
 */
#include "bl_test_main.h"

#include "vel/ui/language.h"
#include "vel/ui/local_file_uri_mime_converter.h"
#include "vel/ui/proxy_style.h"

#include <QMimeData>
#include <QSettings>
#include <QStyleFactory>
#include <QUrl>

class test_application_style_and_language : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and data row, so a value left by a test that
    // stopped halfway cannot steer the next one.
    void init() { QSettings().remove("lang"); }

    void style_hints()
    {
        // Created on the heap and not deleted here, because QApplication::setStyle takes
        // ownership.
        auto* style = new vel::proxy_style(QStyleFactory::create("Fusion"));
        style->tooltip_wake_up_delay = 2000;
        QApplication::setStyle(style);
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
        QCOMPARE(style->styleHint(QStyle::SH_ComboBox_Popup), 0);
        QCOMPARE(style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), style->tooltip_fall_asleep_delay);
    }

    void language_from_setting_or_system_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QLocale::Language>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("setting wins even when unsupported") << "fr" << QLocale::German << "fr";
        QTest::newRow("german system") << "" << QLocale::German << "de";
        QTest::newRow("french system falls back to english") << "" << QLocale::French << "en";
        // Korean does have a code, "kr" in locale_codes, yet as a system language it still gives
        // "en": having a code is not enough to be chosen.
        QTest::newRow("korean system falls back to english") << "" << QLocale::Korean << "en";
    }
    void language_from_setting_or_system()
    {
        QFETCH(QString, setting);
        QFETCH(QLocale::Language, system);
        QFETCH(QString, expected);
        QCOMPARE(vel::choose_language_suffix(setting, QLocale(system)), expected);
    }

    void language_setting_is_read_under_its_key()
    {
        QSettings().setValue("lang", "fr");
        QCOMPARE(vel::get_language_suffix("lang"), QString("fr"));
        QSettings().remove("lang");
        // The system language differs between machines, so the expected value is computed, with an
        // empty string standing for the removed setting.
        QCOMPARE(vel::get_language_suffix("lang"), vel::choose_language_suffix("", QLocale::system()));
    }

    void locale_codes()
    {
        QCOMPARE(vel::get_lang_value_for_locale(QLocale(QLocale::Korean)), QString("kr"));
        QCOMPARE(vel::get_lang_value_for_locale(QLocale(QLocale::Italian)), QString());
        QCOMPARE(vel::supported_languages.first().language(), QLocale::German);
    }

    void shortcut_texts()
    {
        // Only the spellings with an X inside turn into "Ctrl"; plain "Strg" and "Ctrl" must come
        // through unchanged.
        QCOMPARE(vel::replace_ctrl_on_mac("Strg+S, CtXrl+Click, StXrg+A, Ctrl+B"),
                 QString("Strg+S, Ctrl+Click, Ctrl+A, Ctrl+B"));
    }

    void file_url_mapping()
    {
        MacLocalFileUriMimeConverter c;
        QCOMPARE(c.utiForMime("text/uri-list"), QString("public.file-url"));
        QCOMPARE(c.utiForMime("text/plain"), QString());
        QCOMPARE(c.mimeForUti("public.file-url"), QString("text/uri-list"));
        QCOMPARE(c.mimeForUti("public.text"), QString());

        // The umlaut and the spaces force percent-encoding, so the round trip below proves both
        // encoding and decoding.
        const QString path = QString::fromUtf8("/tmp/Über ordner/bild 1.png");
        const QVariantList in{QUrl::fromLocalFile(path), QUrl("https://example.com/a.png")};
        const QList<QByteArray> out = c.convertFromMime("text/uri-list", in, "public.file-url");
        QCOMPARE(out.size(), 1); // the web address is not a local file
        QVERIFY(!out.first().contains(' '));
        QVERIFY(c.convertFromMime("text/plain", in, "public.file-url").isEmpty());

        // The length 5 is given because the literal starts with a zero byte, where a plain C
        // string would end. Whatever follows that byte must be ignored.
        const QVariant back = c.convertToMime("text/uri-list", {out.first() + QByteArray("\0junk", 5)},
                                              "public.file-url");
        QCOMPARE(back.toList().size(), 1);
        QCOMPARE(back.toList().first().toUrl().toLocalFile(), path);
        // Empty data must give an invalid QVariant, not a list holding an empty URL.
        QVERIFY(!c.convertToMime("text/uri-list", {QByteArray()}, "public.file-url").isValid());

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/a"), QUrl::fromLocalFile("/b")});
        QCOMPARE(c.count(&mime), 2);
        QCOMPARE(c.count(nullptr), 0);
        // The second call checks that installing again is tolerated; returning normally is the
        // whole test.
        installMacLocalFileDragMimeConverter();
        installMacLocalFileDragMimeConverter();
    }
};

BL_TEST_MAIN(test_application_style_and_language)
#include "test_application_style_and_language.moc"
