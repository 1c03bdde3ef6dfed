/*
 * Drops a generated image on the uploader, catches the name dialog this opens, checks that its
 * picture is plausible and saves it.
 */
#include "nexo_asset_upload_test_access.h"
#include "nexo_upload_fixture.h"
#include "screenshot_support.h"

#include <QDialog>
#include <QImage>
#include <QTest>

using namespace bl::test;

// A picture of the name dialog of a dropped image, for review.
class test_nexo_asset_upload_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }
    void name_dialog();
};

void test_nexo_asset_upload_screenshot::name_dialog()
{
    nexo_upload_fixture f;
    f.open();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = f.files.filePath("Image 2026-12-27 00-12-05.png");
    QVERIFY(image.save(path));
    QString saved;
    // Runs while request_upload() has the dialog open. A failed check in here leaves only the
    // lambda, so saved stays empty and the check after the call fails too.
    f.other_dialog = [&saved](QDialog* d) {
        QTest::qWait(50);
        const QImage picture = screenshot::pictureOf(*d);
        QVERIFY(!picture.isNull());
        // Over half of the picture must be dark, as the theme is, and a small share bright, so a
        // blank picture does not pass.
        QVERIFY(screenshot::darkShare(picture) > 0.5);
        QVERIFY(screenshot::brightShare(picture, 150) > 0.002);
        saved = screenshot::save(picture, "nexo_create_asset_from_image");
    };
    nexo_asset_upload_test_access::request_upload(f.uploader(), path, true);
    QVERIFY2(!saved.isEmpty(), "screenshot not written");
    qInfo("Name dialog screenshot: %s", qPrintable(saved));
}

BL_SCREENSHOT_TEST_MAIN(test_nexo_asset_upload_screenshot)
#include "test_nexo_asset_upload_screenshot.moc"
