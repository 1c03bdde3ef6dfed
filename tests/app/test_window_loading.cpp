/*
 * Drives the main window through opening images and folders and checks what it keeps between two
 * loads. The tests write small pictures into a temporary folder, build a window, hand it a path by
 * a direct call or a simulated drop, and then read the result back from the image view, the folder
 * list, the settings or the captured log. They cover reuse of a preloaded picture, the prompt
 * stored in a picture's metadata, the list of recent folders, the choice of a folder's first
 * image, and zoom and position carried from one picture to the next. Metadata goes through the
 * exiftool bridge, which has to be installed before the first test runs.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "window_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "bridges/exiftool.h"

#include "vel/image/background_image_loader_freeimage.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>

namespace {

using bl::test::write_png;

// A dimmed button is recognised by the graphics effect set on it. A missing button counts as not
// dimmed, so the function gives false for it instead of dereferencing null.
bool button_dimmed(const MainWindow& window)
{
    QAbstractButton* button = window.header().prompt_box()->actionButton(vel::PromptBox::ActionButton::Back);
    return button && button->graphicsEffect() != nullptr;
}

} // namespace

class test_window_loading : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The prompt tests write their tags through this bridge.
    void initTestCase() { vel::exiftool::install_metadata_bridge(); }

    // Loads one file three times: first from disk, then from the cache, then from disk again
    // because its modification time has changed. The log text " from buffer in " tells the two
    // ways apart.
    void cache_and_transparency()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("only.png");
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 255));
        image.setPixel(2, 3, qRgba(40, 50, 60, 0));
        QVERIFY(image.save(path));

        auto window = bl::test::make_main_window();
        // The spy is connected before the first load, so a preload that finishes early is still
        // counted.
        QSignalSpy preloaded(window->image_view().loader(), &vel::background_image_loader_freeimage::signal_image_loaded);
        QVERIFY(!bl::test::captured_log([&] { window->load_image(path); }).contains(" from buffer in "));
        // The pixel was written as 40, 50, 60 with alpha 0. It reads back as white with alpha 0,
        // so the colour hidden under full transparency does not survive loading.
        QCOMPARE(window->image_view().image().get(2, 3).value, 0x00FFFFFFu);
        QCOMPARE(window->image_view().kind(), MainViewKind::local_file);
        QCOMPARE(window->image_view().area()->image.width(), 8);

        // The only file of its folder is its own neighbour: the preload puts it in the cache.
        QTRY_VERIFY(preloaded.count() > 0);
        QVERIFY(bl::test::captured_log([&] {
                    window->load_image(path);
                }).contains(QStringLiteral("Loaded image \"%1\" from buffer in ").arg(path).toUtf8()));

        // QFile can set a file time only while the file is open. Thirty seconds ahead cannot be
        // mistaken for the time at which the file was written a moment ago, so the cached picture
        // must count as outdated.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(!bl::test::captured_log([&] { window->load_image(path); }).contains(" from buffer in "));
        QCOMPARE(window->image_view().image_time(), QFileInfo(path).lastModified());
    }

    void stored_prompt_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("model");
        QTest::newRow("json") << R"({"prompt":"a red fox","model":"img-model"})" << "a red fox" << "img-model";
        QTest::newRow("not json") << "a red fox" << "" << "";
        QTest::newRow("none") << "" << "" << "";
    }

    // Runs once for each row. A JSON description gives prompt and model, while plain text gives
    // neither, even though it reads like a prompt.
    void stored_prompt()
    {
        QFETCH(QString, description);
        QFETCH(QString, prompt);
        QFETCH(QString, model);
        QTemporaryDir dir;
        const QString path = write_png(dir.filePath("p.png"), {16, 16});
        // The "none" row leaves the file without the tag, which is a different case from a tag
        // with empty text.
        if (!description.isEmpty())
            QVERIFY(vel::exiftool::write_tags(path, {{QStringLiteral("XMP-dc:Description"), description}}));

        auto window = bl::test::make_main_window();
        window->load_image(path);
        QCOMPARE(window->image_view().stored_prompt(), prompt);
        QCOMPARE(window->image_view().stored_model(), model);
        // The Back button must be dimmed exactly when the picture has no stored prompt to bring
        // back.
        QCOMPARE(button_dimmed(*window), prompt.isEmpty());
    }

    void project_folder_switch()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("a");
        QDir(dir.path()).mkpath("b");
        const QString a = write_png(dir.filePath("a/one.png"), {10, 10});
        const QString b = write_png(dir.filePath("b/two.png"), {10, 10});
        // Ten existing folders fill the list, so loading from a, which is not among them, has to
        // push one entry out: the size stays 10.
        QStringList recent;
        for (int i = 0; i < 10; ++i) {
            QDir(dir.path()).mkpath(QString::number(i));
            recent << dir.filePath(QString::number(i));
        }
        // The folder of b is already listed further down: it moves to the front, not in twice.
        recent[5] = dir.filePath("b");
        auto window = bl::test::make_main_window({{QStringLiteral("project_folder_previous"), recent}});
        QCOMPARE(window->folder().recent_project_folders(), recent);
        window->do_load_image(a, false);
        QCOMPARE(window->folder().recent_project_folders().first(), dir.filePath("a"));
        QCOMPARE(window->folder().recent_project_folders().size(), 10);
        QCOMPARE(window->folder().project_folder(), dir.filePath("a"));

        window->do_load_image(b, false);
        QCOMPARE(window->folder().recent_project_folders().first(), dir.filePath("b"));
        QCOMPARE(window->folder().recent_project_folders().count(dir.filePath("b")), 1);
        QCOMPARE(window->folder().recent_project_folders().at(1), dir.filePath("a"));
        QCOMPARE(window->folder().recent_project_folders().size(), 10);
        QCOMPARE(window->settings().value("image_loaded").toString(), b);
        QCOMPARE(window->image_view().shown_file(), b);
        // The watched folders are held with a trailing slash, unlike the recent folders and the
        // project folder.
        QVERIFY(window->folder().watched_folders().contains(dir.filePath("b/")));

        // The root is never taken as a folder: nothing changes.
        const QStringList before = window->folder().recent_project_folders();
        window->do_load_image(QStringLiteral("/"), false);
        QCOMPARE(window->folder().recent_project_folders(), before);
        QCOMPARE(window->image_view().shown_file(), b);
    }

    void folder_opens_its_first_image()
    {
        QTemporaryDir dir;
        write_png(dir.filePath("b.png"), {12, 10});
        // Written after b.png, so opening a.png shows that the order of writing does not decide.
        // The widths 20 and 12 tell the two pictures apart.
        const QString first = write_png(dir.filePath("a.png"), {20, 10});
        auto window = bl::test::make_main_window();
        window->show();
        QTRY_VERIFY(window->image_view().ready());
        window->do_load_image(dir.path(), false);
        QCOMPARE(window->image_view().shown_file(), first);
        QCOMPARE(window->image_view().image().width(), 20);
        QCOMPARE(window->view_stack()->currentIndex(), 0);

        QDir(dir.path()).mkpath("empty");
        // Filled by hand so that the check below sees it being emptied: opening a folder without
        // images clears both stored paths, empties the view and turns the stack to page 1, yet the
        // folder still becomes the project folder.
        window->settings().setValue("settings_file_last_image", first);
        window->do_load_image(dir.filePath("empty"), false);
        QCOMPARE(window->image_view().kind(), MainViewKind::none);
        QVERIFY(window->image_view().shown_file().isEmpty());
        QCOMPARE(window->image_view().image().width(), 0);
        QCOMPARE(window->settings().value("image_loaded").toString(), QString());
        QCOMPARE(window->settings().value("settings_file_last_image").toString(), QString());
        QCOMPARE(window->view_stack()->currentIndex(), 1);
        QCOMPARE(window->folder().project_folder(), dir.filePath("empty"));
    }

    // The zoom is carried over so that the longer side keeps its size on screen. From 200 to 400
    // pixels the zoom has to halve, and the point in the middle of the view keeps its relative
    // place.
    void zoom_kept_relative_to_the_longer_side()
    {
        QTemporaryDir dir;
        const QString small = write_png(dir.filePath("small.png"), {200, 100});
        const QString large = write_png(dir.filePath("large.png"), {400, 200});
        const QString broken = dir.filePath("broken.png");
        {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an image");
        }
        auto window = bl::test::make_main_window();
        window->resize(1200, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The start-up chain fits the view twice; let it end before the zoom is set by hand.
        QTRY_VERIFY(window->image_view().ready());
        QTest::qWait(150);
        bl::test::drop_on_view(*window, small);
        vel::view_widget* view = window->image_view().area()->view;
        view->set_zoom_level(8);
        // A turn of the wheel zooms by hand, so the next image keeps the zoom instead of fitting.
        QWidget* viewport = view->view->viewport();
        // A delta of 120 is one notch of a common mouse wheel. The event is sent straight to the
        // viewport, so it has been handled when sendEvent returns.
        const QPoint middle = viewport->rect().center();
        QWheelEvent wheel(middle, viewport->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(!window->image_view().fits_on_load());
        const float zoom_before = view->get_zoom_level();
        QVERIFY(zoom_before > 8);
        view->view->centerOn(60, 40);
        // Measured instead of taken as 60, 40, because the view may not be able to centre exactly
        // there. A centre of 60 in 200 is 0.3 of the width and corresponds to 120 in 400.
        const QPointF centre_before = view->view->mapToScene(view->view->viewport()->rect().center());

        bl::test::drop_on_view(*window, large);

        QVERIFY(std::abs(view->get_zoom_level() - zoom_before / 2) < 1e-3f);
        const QPointF centre_after = view->view->mapToScene(view->view->viewport()->rect().center());
        // Both tolerances allow 4 pixels of the large picture: 0.01 of 400 across and 0.02 of 200
        // down.
        QVERIFY(std::abs(centre_after.x() / 400 - centre_before.x() / 200) < 0.01);
        QVERIFY(std::abs(centre_after.y() / 200 - centre_before.y() / 100) < 0.02);
        QVERIFY(!window->image_view().fits_on_load());

        // An undecodable file keeps the zoom finite, and the next image shows at the kept size.
        bl::test::drop_on_view(*window, broken);
        QVERIFY(std::isfinite(view->get_zoom_level()));
        bl::test::drop_on_view(*window, small);
        // Being finite is checked apart from being positive, since infinity is also greater than
        // zero.
        QVERIFY(std::isfinite(view->get_zoom_level()));
        QVERIFY(view->get_zoom_level() > 0);
        QCOMPARE(window->image_view().image().width(), 200);
    }
};

BL_TEST_MAIN(test_window_loading)
#include "test_window_loading.moc"
