#pragma once

#include <QString>

#include <sys/types.h>

// A private Xvfb server for tests that need a real X display (global cursor position, screen
// grabs). Start it before the application object, then point Qt at it with use_for_qt().
class private_xvfb
{
public:
    private_xvfb() = default;
    ~private_xvfb();
    private_xvfb(const private_xvfb&) = delete;
    private_xvfb& operator=(const private_xvfb&) = delete;

    // False when Xvfb is missing or did not come up within a few seconds.
    bool start();
    // ":N", empty until started.
    const QString& display() const { return display_; }
    // Sets DISPLAY and QT_QPA_PLATFORM=xcb for this process.
    void use_for_qt() const;

private:
    pid_t pid_ = -1;
    QString display_;
};
