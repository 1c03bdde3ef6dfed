#pragma once

#include <QProcess>
#include <QString>

namespace bl::test {

// A private Xvfb server for screenshots that show what a screen shows.
class private_x_server {
public:
    private_x_server();
    ~private_x_server();
    private_x_server(const private_x_server&) = delete;
    private_x_server& operator=(const private_x_server&) = delete;

    // ":N", empty when no server started.
    const QString& display() const { return display_; }

    // Points the next application object at the server when it runs.
    void use_for_application() const;

private:
    QProcess server;
    QString display_;
};

} // namespace bl::test
