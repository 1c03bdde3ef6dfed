/*
 * Checks what leaves the main window as a picture: the pixels of the generated output, and the
 * name, folder and metadata of a saved file. The pixel tests load a picture whose colours encode
 * their own position, so single pixels show which part was cut out. The saving tests show a
 * picture, trigger the save, wait until the waiting box has gone and then look into the folder and
 * read the description tag back. Dialogs are answered by one shared function, which is cleared
 * after each test, and the metadata bridge has to be installed before tags are written or read.
 */
#include "bl_test_main.h"
#include "window_fixture.h"
#include "window_view_test_access.h"

#include "bridges/exiftool.h"
#include "fake_relay.h"
#include "fake_relay_models.h"
#include "app/service_urls.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dialog_please_wait.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/message_box.h"
#include "vel/ui/widget_image_area.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A window past its start-up chain, whose view draws.
// The disk icon of the adjustments' header.
void click_save(MainWindow& window)
{
    // The button is found by its tool tip, so a change to that text ends in the failure below the
    // loop.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->toolTip() == QLatin1String("Save the image without annotations.")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL("no save button");
}

// Shows the window and waits until its view is ready, since a picture dropped earlier could still
// be affected by the start-up. A timeout is only reported as a warning: QVERIFY returns without a
// value and cannot be used in a function that returns one.
std::unique_ptr<MainWindow> started_window(const QVariantMap& stored = {})
{
    auto window = bl::test::make_main_window(stored);
    window->show();
    if (!QTest::qWaitFor([&] { return window->image_view().ready(); }))
        qWarning("The window never got ready");
    return window;
}

// Each pixel's red and green are its coordinates over 4, so a pixel says where it came from.
QString write_coordinate_png(const QString& path, QSize size)
{
    // Dividing by 4 keeps the coordinates within one colour byte for sides up to 1024 pixels: 999
    // / 4 gives 249. Four neighbouring pixels share a value, so positions are known to within 4
    // pixels.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x / 4, y / 4, 100));
    image.save(path);
    return path;
}

// The pattern is a file wildcard such as "plain *.png", not a regular expression, and folders are
// left out.
QStringList files_in(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files);
}

// The file's "XMP-dc:Description" as written; empty when it has none.
QString description_of(const QString& path)
{
    const auto tags = vel::exiftool::read_specific_tags(path, {QStringLiteral("XMP-dc:Description")});
    return tags.isEmpty() ? QString() : tags.first();
}

// Saving shows its box and does the work on a later turn; true once the box has gone.
bool saving_ended(const MainWindow& window)
{
    // The condition is tried again while events are handled, which is what lets the postponed work
    // run. It also holds when no box was shown at all, so this has to be called after the save has
    // been triggered.
    return QTest::qWaitFor([&window] {
        for (const dialog_please_wait* box : window.findChildren<dialog_please_wait*>())
            if (box->isVisible())
                return false;
        return true;
    });
}

} // namespace

class test_window_output : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    // Runs after each test and each data row, also after a failed one. The answer is shared by the
    // whole program and may refer to local variables of the test that set it, so it must not
    // outlive that test.
    void cleanup() { vel::message_box::scripted_answer = {}; }

    // The selection in the test covers the middle half, which in 1000 by 800 pixels is 500 by 400
    // starting at 250, 200. A valid area takes its place and is cut at the border: from 900 a
    // width of 300 leaves 100.
    void output_area_data()
    {
        QTest::addColumn<bool>("selection_on");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("selection off ignores the area") << false << QRect(10, 10, 50, 50) << QRect(0, 0, 1000, 800);
        QTest::newRow("selection rectangle") << true << QRect() << QRect(250, 200, 500, 400);
        QTest::newRow("valid area clipped") << true << QRect(900, 700, 300, 300) << QRect(900, 700, 100, 100);
    }

    void output_area()
    {
        QFETCH(bool, selection_on);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QTemporaryDir dir;
        auto window = bl::test::make_main_window();
        window->load_image(write_coordinate_png(dir.filePath("c.png"), {1000, 800}));
        window->header().selection_checkbox()->setChecked(selection_on);
        window_view_test_access::selection(window->image_view()).rect = QRectF(0.25, 0.25, 0.5, 0.5);
        const auto out = window->generate_full_image(false, area, false);
        QCOMPARE(out.size(), expected.size());
        // The first and last pixel together fix place and extent. For the selection row they are
        // 250 / 4 = 62 and 200 / 4 = 50, then 749 / 4 = 187 and 599 / 4 = 149, since right() and
        // bottom() name the last pixel inside.
        QCOMPARE(out.pixel(0, 0), qRgb(expected.left() / 4, expected.top() / 4, 100));
        QCOMPARE(out.pixel(out.width() - 1, out.height() - 1), qRgb(expected.right() / 4, expected.bottom() / 4, 100));
    }

    // With a reference in the view, the input image is the reference, 60 pixels wide, but the
    // output is still cut from the main picture. The reference's crop is applied as fractions: the
    // lower right quarter of 1000 by 800 is 500 by 400 starting at 500, 400.
    void shown_reference_gives_its_selection()
    {
        QTemporaryDir dir;
        auto window = bl::test::make_main_window();
        window->load_image(write_coordinate_png(dir.filePath("c.png"), {1000, 800}));
        window->ref_bar()->setWidgetCount(1);
        widget_reference* slot = window->ref_bar()->slotAt(0);
        QImage reference(60, 40, QImage::Format_ARGB32);
        reference.fill(Qt::yellow);
        slot->image = vel::image_unified<vel::image_crossbreed>(reference);
        // Marks the rectangle as fractions of the picture, so it can be carried over to a picture
        // of another size.
        slot->rect_crop.relative = true;
        slot->rect_crop.rect = QRectF(0.5, 0.5, 0.5, 0.5);
        bl::test::show_reference_in_view(slot);
        QCOMPARE(window->image_view().shown_reference(), 0);
        QCOMPARE(window->get_input_image().width, 60);
        window->header().selection_checkbox()->setChecked(true);
        const auto out = window->generate_full_image(false, QRect(), false);
        QCOMPARE(out.size(), QSize(500, 400));
        QCOMPARE(out.pixel(0, 0), qRgb(500 / 4, 400 / 4, 100));
    }

    void adjustments_apply_without_hatching_and_table()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("g.png");
        QImage grey(4, 2, QImage::Format_ARGB32);
        grey.fill(qRgb(100, 100, 100));
        grey.setPixel(0, 1, qRgb(255, 255, 255));
        grey.save(path);
        auto window = bl::test::make_main_window();
        window->load_image(path);
        // The fader counts in steps of 1/100000 here, so 12500 adds 0.125. The white pixel is
        // already at the top and has to stay at 255 instead of wrapping around.
        window->image_view().faders()[2]->setValue(12500);
        // Hatching and the colour table are switched on to show that they do not reach the output:
        // either one changing these pixels would break the exact values below.
        window->sidebars().hatching_button_widget()->setChecked(true);
        window->sidebars().icc_button_widget()->setChecked(true);
        const auto out = window->generate_full_image(false, QRect(), false);
        // Mean 100/255 plus 0.125 gives 132 of 255.
        QCOMPARE(qRed(out.pixel(1, 0)), 132);
        QCOMPARE(out.pixel(0, 1), qRgb(255, 255, 255));
    }

    void image_output_filters()
    {
        // The flag decides whether PNG is offered. The other formats and their order stay the
        // same.
        QCOMPARE(window_view::image_output_filters(true),
                 QStringLiteral("JPEG(*.jpg *.jpeg);;PNG(*.png);;TIFF(*.tif *.tiff);;Bitmap(*.bmp);;Tagra(*.tga *.tagra)"));
        QCOMPARE(window_view::image_output_filters(false),
                 QStringLiteral("JPEG(*.jpg *.jpeg);;TIFF(*.tif *.tiff);;Bitmap(*.bmp);;Tagra(*.tga *.tagra)"));
    }

    void save_names_and_metadata_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("save_prompt");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("description");
        const QString fox = R"({"prompt":"stored fox","model":"m-1"})";
        // The old time stamp has to be replaced, not followed by a second one, and the ending
        // comes out in small letters.
        QTest::newRow("png in capitals")
            << "fox 2024-01-02 03-04-05-678.PNG" << fox << true
            << "fox \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{3}\\.png" << R"({"prompt":"stored fox"})";
        // The ending "jpg" comes out as "jpeg". The stored model is not part of the expected
        // description.
        QTest::newRow("jpeg") << "fox.jpg" << fox << true << "fox \\d{4}-.*\\.jpeg" << R"({"prompt":"stored fox"})";
        // Nothing to say: no description at all, not an empty one.
        QTest::newRow("prompt not kept") << "fox.png" << fox << false << "fox \\d{4}-.*\\.png" << "";
        QTest::newRow("picture without a prompt") << "fox.png" << "" << true << "fox \\d{4}-.*\\.png" << "";
    }

    void save_names_and_metadata()
    {
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(bool, save_prompt);
        QFETCH(QString, pattern);
        QFETCH(QString, description);
        QTemporaryDir dir;
        const QString path = write_coordinate_png(dir.filePath("source.png"), {64, 48});
        const QString shown_path = dir.filePath(shown);
        QImage(path).save(shown_path, shown.endsWith("jpg") ? "JPEG" : "PNG");
        if (!stored.isEmpty())
            QVERIFY(vel::exiftool::write_tags(shown_path, {{QStringLiteral("XMP-dc:Description"), stored}}));

        auto window = started_window({{QStringLiteral("metadata_save_prompt"), save_prompt}});
        bl::test::drop_on_view(*window, shown_path);
        QCOMPARE(window->image_view().stored_prompt(), stored.isEmpty() ? QString() : QStringLiteral("stored fox"));
        // A timer of zero length fires as soon as the event loop gets a turn. If the save ran the
        // loop inside the click, the counter would already be 1 at the check.
        int other_events = 0;
        QTimer::singleShot(0, window.get(), [&] { ++other_events; });
        click_save(*window);
        // No other event runs inside the call: a slot run there could take the view away.
        QCOMPARE(other_events, 0);
        QVERIFY(saving_ended(*window));

        QStringList saved;
        // The pattern is anchored at both ends and respects case, so neither source.png nor the
        // shown file can be taken for the saved copy.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            if (QRegularExpression("^" + pattern + "$").match(name).hasMatch())
                saved << name;
        QCOMPARE(saved.size(), 1);
        // The model is written only for a model of the catalogue; this window has none.
        QCOMPARE(description_of(dir.filePath(saved.first())), description);
        QCOMPARE(QImage(dir.filePath(saved.first())).size(), QSize(64, 48));
    }

    // A plain picture shown while a model of the catalogue is chosen: the saved copy gets no
    // description, not one with an empty prompt and model.
    void picture_without_prompt_gets_no_description()
    {
        // The relay is declared before the window, so it is still there while the window is being
        // destroyed.
        bl::test::fake_relay relay("/relay");
        bl::test::fake_relay_models models(relay);
        QTemporaryDir dir;
        const QString shown = write_coordinate_png(dir.filePath("plain.png"), {32, 24});
        auto window = started_window({{QLatin1String(relay_base_url_key), relay.base_url()}});
        window->set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
        // The models may have arrived during start-up. Waiting is needed only without them, and
        // the spy is connected before the refresh is asked for so that a quick answer is not
        // missed.
        if (window->generation().models().isEmpty()) {
            QSignalSpy loaded(&window->generation().relay(), &vel::api_proxy::base_service::available_models_changed);
            window->generation().relay().refresh_model_info();
            QVERIFY(loaded.wait(10000));
        }
        QVERIFY(bl::test::pick(window->header().model_combo(), QStringLiteral("IMG-GEN")));
        bl::test::drop_on_view(*window, shown);
        QVERIFY(window->image_view().stored_prompt().isEmpty());
        click_save(*window);
        QVERIFY(saving_ended(*window));
        const QStringList saved = files_in(dir.path(), "plain *.png");
        QCOMPARE(saved.size(), 1);
        QCOMPARE(description_of(dir.filePath(saved.first())), QString());
    }

    void unwritable_folder_reports_and_loads_nothing()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("gone");
        const QString shown = write_coordinate_png(dir.filePath("gone/a.png"), {20, 20});
        auto window = started_window();
        bl::test::drop_on_view(*window, shown);
        // Tests run as root, which writes into read-only folders: a vanished folder stands in for it.
        QVERIFY(QDir(dir.filePath("gone")).removeRecursively());
        QString title;
        QString text;
        // Notes the title and text of the message box and closes it, as nobody is there to do so.
        // Other dialogs are left alone.
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        };
        click_save(*window);
        QVERIFY(saving_ended(*window));
        QCOMPARE(title, QStringLiteral("Save Image Failed"));
        // The path is checked up to the space after "a", because a time stamp that the test cannot
        // know follows there.
        QVERIFY(text.startsWith(QStringLiteral("The image could not be saved to:\n\n") + dir.filePath("gone/a ")));
        QCOMPARE(window->image_view().shown_file(), shown);
    }

    void first_save_asks_for_the_target()
    {
        QTemporaryDir dir;
        const QString shown = write_coordinate_png(dir.filePath("a.png"), {20, 20});
        auto window = started_window();
        window->load_image(shown);
        // A fresh profile has no recent folders: the save asks where to go.
        QVERIFY(window->folder().recent_project_folders().isEmpty());
        QDir(dir.path()).mkpath("chosen");
        const QString target = dir.filePath("chosen/picked.png");
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            // The target is chosen as a user would do it. In QFileDialog accept() is protected, so
            // it is called by its name through the meta object.
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                files->selectFile(target);
                QMetaObject::invokeMethod(files, "accept");
            }
        };
        window->save_image();
        QVERIFY(saving_ended(*window));
        QVERIFY(QFileInfo(target).isFile());
        // After the save, the window shows the new file instead of the source, and the target's
        // folder heads the recent ones.
        QCOMPARE(window->image_view().shown_file(), target);
        QCOMPARE(window->folder().recent_project_folders().first(), dir.filePath("chosen"));

        // Cancelled: nothing is written. A new window of a fresh profile asks again.
        window.reset();
        window = started_window();
        window->load_image(shown);
        QVERIFY(window->folder().recent_project_folders().isEmpty());
        vel::message_box::scripted_answer = [](QDialog* dialog) { dialog->reject(); };
        window->save_image();
        // The one file is picked.png from the first save, so the rejected dialog has added
        // nothing.
        QCOMPARE(files_in(dir.filePath("chosen"), "*").size(), 1);
    }
};

BL_TEST_MAIN(test_window_output)
#include "test_window_output.moc"
