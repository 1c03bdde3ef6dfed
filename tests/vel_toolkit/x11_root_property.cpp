/*
 * Starts a private Xvfb server, learns its display number and stops it on destruction; it can also
 * write a property on the server's root window. If any step of the start fails, display_ stays
 * empty, and set_root_property() then returns false without trying to connect.
 */
#include "x11_root_property.h"

#include <QLibrary>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Fn is deduced from the pointer passed in, so the cast gives the type declared in the xcb header.
// A missing symbol leaves the pointer null.
template<class Fn>
bool resolve(QLibrary& library, Fn& fn, const char* name)
{
    fn = reinterpret_cast<Fn>(library.resolve(name));
    return fn != nullptr;
}

} // namespace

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
    // The number may arrive in pieces, so reading goes on until the newline that ends it, or until
    // 20 seconds pass without output. "99\n" becomes ":99".
    while (!out.contains('\n') && server_.waitForReadyRead(20000))
        out += server_.readAllStandardOutput();
    const QByteArray number = out.trimmed();
    if (!number.isEmpty())
        display_ = QLatin1Char(':') + QString::fromLatin1(number);
}

x11_test_server::~x11_test_server()
{
    // Asks the server to end, forces it after 5 seconds, then waits again so that the process is
    // gone before server_ is destroyed.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
}

bool x11_test_server::set_root_property(const char* name, const QByteArray& bytes)
{
    QLibrary library;
    // Loaded at run time, so the xcb library needn't be linked.
    library.setFileNameAndVersion(QStringLiteral("xcb"), 1);
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_setup) get_setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_intern_atom) intern = nullptr;
    decltype(&xcb_intern_atom_reply) intern_reply = nullptr;
    decltype(&xcb_change_property_checked) change = nullptr;
    decltype(&xcb_request_check) check = nullptr;
    // The chain stops at the first failure, so past this point every pointer is set.
    if (display_.isEmpty() || !library.load() || !resolve(library, connect, "xcb_connect")
        || !resolve(library, disconnect, "xcb_disconnect") || !resolve(library, get_setup, "xcb_get_setup")
        || !resolve(library, roots, "xcb_setup_roots_iterator") || !resolve(library, intern, "xcb_intern_atom")
        || !resolve(library, intern_reply, "xcb_intern_atom_reply")
        || !resolve(library, change, "xcb_change_property_checked") || !resolve(library, check, "xcb_request_check"))
        return false;
    xcb_connection_t* c = connect(display_.toLatin1().constData(), nullptr);
    const xcb_window_t root = roots(get_setup(c)).data->root;
    // The 0 asks the server to create the atom if the name is new.
    xcb_intern_atom_reply_t* atom = intern_reply(c, intern(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    bool ok = false;
    if (atom) {
        // Waiting for the check means the server has handled the change before this returns. In
        // format 8 one element is one byte, so the byte count is the length.
        xcb_generic_error_t* error = check(c, change(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                                                     uint32_t(bytes.size()), bytes.constData()));
        ok = error == nullptr;
        std::free(error);
        std::free(atom);
    }
    disconnect(c);
    return ok;
}
