/*
 * Starts a private Xvfb process and learns its display number from the server's own output. That
 * display string is the shared state: it stays empty when any step of the start fails, and the
 * other methods test it before they do anything. Setting a property opens a short-lived connection
 * of its own.
 */
#include "x11_root_property.h"

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

x11_test_server::x11_test_server()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return;
    // -displayfd 1: the server picks a free display and prints its number.
    server_.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_.waitForStarted(10000))
        return;
    QByteArray out;
    // The number may arrive in pieces, so reading goes on to the newline. A timeout or the
    // server's exit ends the loop too.
    while (!out.contains('\n') && server_.waitForReadyRead(20000))
        out += server_.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    if (!number.isEmpty())
        display_ = QLatin1Char(':') + QString::fromLatin1(number);
}

x11_test_server::~x11_test_server()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
}

bool x11_test_server::serve_the_application() const
{
    if (display_.isEmpty())
        return false;
    qputenv("DISPLAY", display_.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool x11_test_server::set_root_property(const char* name, const QByteArray& bytes)
{
    if (display_.isEmpty())
        return false;
    // xcb_connect() returns a connection object even on failure, and that one has to be
    // disconnected as well.
    xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    bool ok = false;
    if (atom) {
        // The checked request waits for the server's answer, so the property is in place before
        // the disconnect. A null error means success.
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                                           uint32_t(bytes.size()), bytes.constData()));
        ok = error == nullptr;
        std::free(error);
        std::free(atom);
    }
    xcb_disconnect(c);
    return ok;
}
