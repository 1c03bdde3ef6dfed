/*
 * Runs an Xvfb server as a child process and ends it with the object. The server picks a free
 * display itself and reports the number through a pipe, which start() reads before use_for_qt()
 * can pass it on.
 */
#include "private_xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

private_xvfb::~private_xvfb()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child, which would otherwise stay as a zombie until the test process ends.
        waitpid(pid_, nullptr, 0);
    }
}

bool private_xvfb::start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_ = fork();
    if (pid_ < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy open, read() would never see the end of the pipe when Xvfb is missing or
    // exits early. The output "99" and a line end gives ":99".
    close(fds[1]);
    // Xvfb writes its display number and a line end once it accepts clients.
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    while (poll(&waiting, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        return false;
    display_ = QStringLiteral(":") + QString::fromStdString(number);
    return true;
}

void private_xvfb::use_for_qt() const
{
    setenv("DISPLAY", display_.toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}
