#include "display_icc_profile.h"

#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// libxcb is resolved at run time so that the program neither links it nor
// needs it when no X server is in use.
struct xcb_api
{
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_connection_has_error) has_error = nullptr;
    decltype(&xcb_get_setup) get_setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots_iterator = nullptr;
    decltype(&xcb_screen_next) screen_next = nullptr;
    decltype(&xcb_intern_atom) intern_atom = nullptr;
    decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
    decltype(&xcb_get_property) get_property = nullptr;
    decltype(&xcb_get_property_reply) get_property_reply = nullptr;
    decltype(&xcb_get_property_value) property_value = nullptr;
    decltype(&xcb_get_property_value_length) property_value_length = nullptr;

    bool load(QLibrary& library)
    {
        library.setFileNameAndVersion(QStringLiteral("xcb"), 1);
        if (!library.load())
            return false;
        auto get = [&library](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            return fn != nullptr;
        };
        return get(connect, "xcb_connect") && get(disconnect, "xcb_disconnect")
            && get(has_error, "xcb_connection_has_error") && get(get_setup, "xcb_get_setup")
            && get(roots_iterator, "xcb_setup_roots_iterator") && get(screen_next, "xcb_screen_next")
            && get(intern_atom, "xcb_intern_atom") && get(intern_atom_reply, "xcb_intern_atom_reply")
            && get(get_property, "xcb_get_property") && get(get_property_reply, "xcb_get_property_reply")
            && get(property_value, "xcb_get_property_value")
            && get(property_value_length, "xcb_get_property_value_length");
    }
};

xcb_window_t root_of_screen(const xcb_api& api, xcb_connection_t* connection, int screen_number)
{
    xcb_screen_iterator_t it = api.roots_iterator(api.get_setup(connection));
    for (int i = 0; i < screen_number && it.rem > 0; ++i)
        api.screen_next(&it);
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t icc_profile_atom(const xcb_api& api, xcb_connection_t* connection)
{
    static const char name[] = "_ICC_PROFILE";
    const auto cookie = api.intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = api.intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray read_property(const xcb_api& api, xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom)
{
    // Length is in 32-bit units; ICC profiles stay far below this bound.
    constexpr uint32_t max_words = 64u * 1024u * 1024u / 4u;
    const auto cookie = api.get_property(connection, 0, root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, max_words);
    xcb_get_property_reply_t* reply = api.get_property_reply(connection, cookie, nullptr);
    QByteArray bytes;
    if (reply && reply->format == 8) {
        const int length = api.property_value_length(reply);
        if (length > 0)
            bytes = QByteArray(static_cast<const char*>(api.property_value(reply)), length);
    }
    std::free(reply);
    return bytes;
}

} // namespace

QByteArray display_icc_profile::primary_display_bytes()
{
    bool has_override = false;
    const QByteArray bytes = override_bytes(&has_override);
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
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    QLibrary library;
    xcb_api api;
    if (!api.load(library))
        return {};
    int screen_number = 0;
    xcb_connection_t* connection = api.connect(nullptr, &screen_number);
    QByteArray bytes;
    if (connection && !api.has_error(connection)) {
        const xcb_window_t root = root_of_screen(api, connection, screen_number);
        const xcb_atom_t atom = icc_profile_atom(api, connection);
        if (root != XCB_WINDOW_NONE && atom != XCB_ATOM_NONE)
            bytes = read_property(api, connection, root, atom);
    }
    if (connection)
        api.disconnect(connection);
    return bytes;
}

} // namespace platform
