/*
 * Looks at and talks to the windows of an X display through a connection opened for each call and
 * closed on return. Listing walks the root window's children and asks for title, geometry and map
 * state one by one; closing sends a client message. Replies are owned by smart pointers, and a
 * missing reply leaves the field at its default.
 */
#include "x11_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace bl::test {

namespace {

struct free_deleter
{
    // xcb allocates replies with malloc, so they must go back through free(), not delete.
    void operator()(void* p) const { std::free(p); }
};
template <class T> using reply = std::unique_ptr<T, free_deleter>;

struct connection
{
    xcb_connection_t* c = nullptr;
    explicit connection(const QString& display) : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    // Runs for a failed connection too, which xcb also wants disconnected.
    ~connection() { xcb_disconnect(c); }
    bool ok() const { return c && !xcb_connection_has_error(c); }
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString text_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // The length counts 32-bit units, so at most 4096 bytes of a title are read. Any property type
    // is accepted, since the two title properties are stored under different types.
    const reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) <= 0)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                             xcb_get_property_value_length(r.get()));
}

} // namespace

QList<x11_window> x11_top_level_windows(const QString& display)
{
    QList<x11_window> out;
    connection x(display);
    if (!x.ok())
        return out;
    const xcb_window_t root = x.screen()->root;
    const reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, root), nullptr));
    if (!tree)
        return out;
    const xcb_atom_t net_name = atom(x.c, "_NET_WM_NAME");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // A window can vanish after the tree was read. Its replies are then null, and it stays in the
    // list with an empty title, a null rectangle and viewable false.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        x11_window w;
        w.id = children[i];
        w.title = text_property(x.c, children[i], net_name);
        if (w.title.isEmpty())
            w.title = text_property(x.c, children[i], XCB_ATOM_WM_NAME);
        const reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, children[i]), nullptr));
        if (g)
            w.geometry = QRect(g->x, g->y, g->width, g->height);
        const reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, children[i]), nullptr));
        // Viewable means that the window and all its ancestors are mapped, not that nothing covers
        // it.
        w.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        out.append(w);
    }
    return out;
}

bool x11_close_window(const QString& display, quint32 window)
{
    connection x(display);
    if (!x.ok())
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(x.c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(x.c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The request is unchecked, so true tells only that it was sent, not that the window
    // existed or closed.
    xcb_send_event(x.c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    return xcb_flush(x.c) > 0;
}

} // namespace bl::test
