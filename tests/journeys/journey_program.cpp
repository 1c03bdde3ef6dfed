#include "journey_program.h"

#include "journey_ui.h"

#include "app/application.h"
#include "app/main_window.h"
#include "app/program_start.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace journey {

namespace {

vel::application<MainWindow>* application()
{
    return static_cast<vel::application<MainWindow>*>(QCoreApplication::instance());
}

} // namespace

MainWindow* main_window()
{
    return application() ? application()->main_window.data() : nullptr;
}

MainWindow* start_program()
{
    ::start_program(*application());
    if (!QTest::qWaitFor([] { return main_window() && main_window()->isVisible(); }, 30000))
        return nullptr;
    QWidget* window = main_window();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    // Signed in: the relay's token count is on screen ("?" stands there until it has come).
    if (!QTest::qWaitFor(
            [window] {
                const QString tokens = label_starting_with(window, QStringLiteral("Tokens: "));
                return !tokens.isEmpty() && !tokens.contains(QLatin1Char('?'));
            },
            30000))
        return nullptr;
    return main_window();
}

bool end_program()
{
    QPointer<MainWindow> window = main_window();
    if (!window)
        return true;
    // The last window closed ends the event loop; a watchdog ends it when the window stays.
    QTimer::singleShot(0, window.data(), [window] { window->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(30000);
    const int status = QApplication::exec();
    QApplication::processEvents();
    return status == 0 && (!window || !window->isVisible());
}

} // namespace journey
