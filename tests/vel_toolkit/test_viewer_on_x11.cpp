/*
 * Runs the viewer on a private X server, where the pointer can really be moved and the screen
 * really grabbed. main() starts the server before the application object exists and records the
 * outcome in on_x11; init() reads that flag and skips each test if there is no server. One test
 * follows the cursor positions the view remembers, the other zooms into a picture and keeps a
 * screenshot in the output folder.
 */
#include "test_environment.h"
#include "x11_root_property.h"

#include "bridges/exiftool.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace {

// Written once in main(), before the tests run.
bool on_x11 = false;

// A photograph when BL_VIEWER_PHOTO names one; otherwise a painted landscape with sky, sun,
// hills and grain, saved as a JPEG.
QString photo_file(const QTemporaryDir& dir)
{
    // A path that doesn't exist is passed over without a message, and the painted picture is used.
    const QString given = qEnvironmentVariable("BL_VIEWER_PHOTO");
    if (!given.isEmpty() && QFileInfo::exists(given))
        return given;
    QImage picture(1600, 1067, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 700);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(250, 190, 120));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 160));
    p.drawEllipse(QPointF(1150, 420), 90, 90);
    const QColor hills[] = {QColor(70, 90, 110), QColor(50, 90, 60), QColor(30, 60, 35)};
    // Each layer starts 130 px lower than the one before, at 600, 730 and 860, and has a shorter
    // wave, since the divisor goes 180, 140, 100. Later layers paint over earlier ones.
    for (int layer = 0; layer < 3; ++layer) {
        // Starting and ending on the bottom edge makes the filled shape reach down to it.
        QPainterPath ridge(QPointF(0, 1067));
        for (int x = 0; x <= 1600; x += 40)
            ridge.lineTo(x, 600 + layer * 130 + 70 * std::sin(x / (180.0 - layer * 40) + layer));
        ridge.lineTo(1600, 1067);
        p.setBrush(hills[layer]);
        p.drawPath(ridge);
    }
    // Painting must be over before the pixels are written directly.
    p.end();
    // The fixed seed gives the same grain on every run.
    QRandomGenerator grain(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // bounded(17) yields 0 to 16, so n runs from -8 to 8. All three channels get the same
            // n, which varies the brightness and not the tint.
            const int n = int(grain.bounded(17)) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    const QString path = dir.filePath("landscape.jpg");
    picture.save(path, "JPEG", 90);
    return path;
}

// Lies beside the test binary, or in the current directory if that is unknown, and not in a
// temporary folder, so the screenshot outlives the run.
QString output_folder()
{
    const QString base = bl::test::binary_dir().isEmpty() ? QDir::currentPath() : bl::test::binary_dir();
    const QString folder = base + QStringLiteral("/test-output");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class test_viewer_on_x11 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test, and a skip here keeps the test's body from running.
    void init()
    {
        if (!on_x11)
            QSKIP("no private Xvfb server could be started");
    }

    void press_and_moves_keep_the_cursor_trail();
    void screenshot_of_the_zoomed_viewer_with_its_navigator();
};

void test_viewer_on_x11::press_and_moves_keep_the_cursor_trail()
{
    QImage picture(1000, 800, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    vel::view_widget widget;
    widget.resize(400, 300);
    widget.move(100, 100);
    widget.set_image(&picture, true);
    widget.show();
    // Global positions are dependable once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    vel::graphics_view* view = widget.view;
    QWidget* viewport = view->viewport();

    // Moves the real pointer, waits until the server reports it there, then sends the matching
    // event, so code that reads either source sees the same position.
    auto at = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QCursor::setPos(viewport->mapToGlobal(pos));
        QTRY_COMPARE(QCursor::pos(), viewport->mapToGlobal(pos));
        // A move is caused by no single button, so the button held during a drag appears in
        // buttons alone.
        QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QApplication::sendEvent(viewport, &event);
    };
    // Events use viewport coordinates but the trail uses the view's, so the viewport's offset
    // inside the view has to be added.
    const QPoint shift = viewport->mapTo(view, QPoint(0, 0));

    at(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    at(QEvent::MouseButtonPress, QPoint(50, 40), Qt::LeftButton);
    // The press fills the two newest entries. The earlier move to (10, 10), made with no button
    // down, left nothing in the third.
    QCOMPARE(view->mouse_trail[0], QPoint(50, 40) + shift);
    QCOMPARE(view->mouse_trail[1], QPoint(50, 40) + shift);
    QCOMPARE(view->mouse_trail[2], QPoint(0, 0));

    at(QEvent::MouseMove, QPoint(60, 45), Qt::LeftButton);
    at(QEvent::MouseMove, QPoint(70, 55), Qt::LeftButton);
    // Newest first, each move pushing the others back: (50,40) (50,40) (0,0) becomes (60,45)
    // (50,40) (50,40), then (70,55) (60,45) (50,40).
    QCOMPARE(view->mouse_trail[0], QPoint(70, 55) + shift);
    QCOMPARE(view->mouse_trail[1], QPoint(60, 45) + shift);
    QCOMPARE(view->mouse_trail[2], QPoint(50, 40) + shift);
    at(QEvent::MouseButtonRelease, QPoint(70, 55), Qt::NoButton);
}

void test_viewer_on_x11::screenshot_of_the_zoomed_viewer_with_its_navigator()
{
    vel::exiftool::install_metadata_bridge();
    QTemporaryDir dir;
    const QString photo = photo_file(dir);

    QWidget window;
    window.setStyleSheet(QStringLiteral("background-color:rgb(30,30,30);"));
    auto* row = new QHBoxLayout(&window);
    auto* area = new vel::widget_image_area(&window, false, false, true);
    // Loading leaves it to the receiver of this signal to fill modified, so the connection must
    // exist before load_image().
    QObject::connect(area, &vel::widget_image_area::signal_image_load, area,
                     [area] { area->modified = area->unedited; });
    row->addWidget(area, 1);
    auto* panel = new vel::navigator_zoom_widget_2(area->view, &window);
    panel->navigation->texture_scale = 0.5f;
    panel->navigation->fill_widget = true;
    row->addWidget(panel, 0, Qt::AlignTop);
    window.resize(1100, 650);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Loaded after the window is exposed, so that the fit works with the final sizes.
    area->load_image(photo);
    QCOMPARE(area->image.width() > 0, true);
    panel->zoom_to_fit();
    const float fitted = area->view->get_zoom_level();

    QWidget* viewport = area->view->view->viewport();
    // The centre of the painted sun. With a supplied photograph it is simply a point to zoom at.
    const QPointF sun_spot = area->view->view->mapFromScene(QPointF(1150, 420));
    for (int notch = 0; notch < 5; ++notch) {
        // An angle delta of 120 is one notch of an ordinary wheel.
        QWheelEvent wheel(sun_spot, viewport->mapToGlobal(sun_spot), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // Five notches must multiply the zoom by more than 2.4, on average about 1.19 or more each.
    QVERIFY(area->view->get_zoom_level() > fitted * 2.4f);
    // Gives the repaint time to reach the server, because the grab below reads the screen and not
    // the widgets.
    QTest::qWait(200);

    const QImage shot = window.screen()->grabWindow(0, window.x(), window.y(), window.frameGeometry().width(),
                                                     window.frameGeometry().height())
                            .toImage();
    const QString path = output_folder() + QStringLiteral("/viewer_zoomed_with_navigator.png");
    QVERIFY(shot.save(path));
    qInfo("screenshot kept at %s", qPrintable(path));

    // The navigator's frame outlines a part of the whole image, in the navigation view.
    const QRect frame = panel->navigation->visible_area_frame();
    QVERIFY(panel->navigation->rect().contains(frame.center()));
    // When the width limits the fit, a zoom over 2.4 times larger leaves less than 1 / 2.4, about
    // 42 percent, of the image's width in view, so the frame must be narrower than half.
    QVERIFY(frame.width() < panel->navigation->width() / 2);
}

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    // The server must run before the application object connects to it.
    x11_test_server server;
    on_x11 = server.serve_the_application();
    QApplication app(argc, argv);
    test_viewer_on_x11 tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int result = QTest::qExec(&tc, argc, argv);
    // The bridge installed by the screenshot test is shut down here, once all tests are over.
    vel::exiftool::shutdown(false);
    return result;
}

#include "test_viewer_on_x11.moc"
