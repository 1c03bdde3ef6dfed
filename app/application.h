#pragma once

#include <QApplication>
#include <QPointer>

namespace vel {

// The application object: while the main window is shown it also sees every event the application
// receives (file-open requests among them), and its answer is the result.
template<class Window>
class application : public QApplication
{
public:
    application(int& argc, char** argv) : QApplication(argc, argv) {}

    QPointer<Window> main_window;

    bool event(QEvent* event) override
    {
        const bool handled = QApplication::event(event);
        if (main_window && main_window->isVisible())
            return main_window->event(event);
        return handled;
    }
};

} // namespace vel
