/*
 * Checks that a file given on the command line wins over the last image kept in the settings.
 * main() writes two pictures, passes the path of one to QApplication and keeps both paths in
 * file-level strings, from which the test builds its settings and expectations.
 */
#include "test_environment.h"
#include "window_fixture.h"

#include "vel/ui/widget_image_area.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStackedWidget>
#include <QTest>

#include <vector>

namespace {
QString start_file;
QString last_image;
} // namespace

// The program was started with a file: that file is the image shown, whatever the settings say.
class test_window_command_line : public QObject
{
    Q_OBJECT

private slots:
    void file_argument_stays_shown()
    {
        // Both settings point at the other picture, so a window that followed them would show a
        // width of 32, not 64.
        auto window = bl::test::make_main_window({{QStringLiteral("settings_file_last_image"), last_image},
                                                  {QStringLiteral("image_loaded"), last_image}});
        QCOMPARE(window->command_line_file(), start_file);
        QCOMPARE(window->image_view().shown_file(), QFileInfo(start_file).absoluteFilePath());
        QCOMPARE(window->view_stack()->currentIndex(), 0);
        QCOMPARE(window->image_view().area()->image.width(), 64);
    }
};

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    const QString folder = bl::test::temporary_home();
    start_file = folder + "/start.png";
    last_image = folder + "/last.png";
    for (const QString& path : {start_file, last_image}) {
        QImage image(path == start_file ? QSize(64, 48) : QSize(32, 32), QImage::Format_RGB32);
        image.fill(path == start_file ? Qt::red : Qt::blue);
        image.save(path);
    }
    // The application sees the file as its first argument; the test runner does not.
    QByteArray file_argument = start_file.toLocal8Bit();
    // QApplication keeps referring to argc and argv, so the count, the array and the bytes behind
    // it must live as long as app.
    std::vector<char*> app_argv{argv[0], file_argument.data()};
    int app_argc = 2;
    QApplication app(app_argc, app_argv.data());
    test_window_command_line tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_window_command_line.moc"
