/*
 * Fetches the main display's ICC profile, first from an override file and otherwise from a
 * property on the X11 root window. The property read needs a live connection, a root window and an
 * existing atom, and gives empty bytes if one is missing.
 */
#include "display_icc_profile.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

xcb_window_t first_root_window(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A setup without screens leaves rem at 0, and data must not be read then.
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t icc_profile_atom(xcb_connection_t* connection)
{
    static const char name[] = "_ICC_PROFILE";
    // The argument 1 means only-if-exists: the server creates no atom, and a missing one shows
    // that no profile was ever set.
    const auto cookie = xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray read_property(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom)
{
    // Length is in 32-bit units; ICC profiles stay far below this bound.
    constexpr uint32_t max_words = 64u * 1024u * 1024u / 4u;
    // The bound is 64 MiB, that is 16777216 words of four bytes.
    const auto cookie = xcb_get_property(connection, 0, root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, max_words);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QByteArray bytes;
    // Format 8 means plain bytes; 16- or 32-bit items are not taken as a profile.
    if (reply && reply->format == 8) {
        const int length = xcb_get_property_value_length(reply);
        if (length > 0)
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    // The reply belongs to the caller, and the bytes were copied out before this. free() accepts
    // null after a failed request.
    std::free(reply);
    return bytes;
}

} // namespace

QByteArray display_icc_profile::primary_display_bytes()
{
    bool has_override = false;
    const QByteArray bytes = override_bytes(&has_override);
    // A named override that cannot be opened still counts, so the result is empty and X11 is not
    // asked.
    return has_override ? bytes : x11_root_window_bytes();
}

QByteArray display_icc_profile::override_bytes(bool* has_override)
{
    QString file = qEnvironmentVariable(environment_variable);
    if (file.isEmpty())
        file = QSettings().value(QLatin1String(settings_key)).toString();
    *has_override = !file.isEmpty();
    if (file.isEmpty())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray display_icc_profile::x11_root_window_bytes()
{
    // Qt's own connection: none when the program does not run on X11 (or
    // before the application object exists), and then no profile either.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const xcb_window_t root = first_root_window(connection);
    const xcb_atom_t atom = icc_profile_atom(connection);
    if (root == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE)
        return {};
    return read_property(connection, root, atom);
}

} // namespace platform
