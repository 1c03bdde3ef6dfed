#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A private Xvfb server whose root window can be given an 8-bit property,
// for tests of code that reads the X11 root window.
class x11_test_server
{
public:
    x11_test_server();
    ~x11_test_server();
    x11_test_server(const x11_test_server&) = delete;
    x11_test_server& operator=(const x11_test_server&) = delete;

    // ":N", empty when the server did not start.
    const QString& display() const { return display_; }

    bool set_root_property(const char* name, const QByteArray& bytes);

    // Points an application made after this call at the server (DISPLAY and
    // the xcb platform); false, and nothing changed, when it did not start.
    bool serve_the_application() const;

private:
    QProcess server_;
    QString display_;
};
