/*
 * Finds the title of the topmost top-level window whose WM_CLASS names a given class, over a new
 * XCB connection to the named display for each call. Top-level windows are walked from the top of
 * the stack down, and a window without WM_CLASS is searched one level down among its children. The
 * title comes from _NET_WM_NAME as UTF-8, or else from WM_NAME, and is cut to kMaxTitle
 * characters.
 */
#include "services/X11WindowTitles.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace velmaru {
namespace {

constexpr qsizetype kMaxTitle = 1024;
// Property lengths are asked for in 32-bit units: 4 KiB covers any title we keep.
constexpr uint32_t kPropertyLongs = 1024;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// XCB replies are allocated with malloc and must be released with free.
template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is set, so a name the server has never interned gives XCB_ATOM_NONE instead
    // of creating an atom, and readProperty then returns nothing.
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray value;
};

Property readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    if (name == XCB_ATOM_NONE)
        return {};
    const auto reply = owned(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs),
        nullptr));
    // Only 8-bit properties are text; a missing property comes back with format 0 and is dropped
    // here as well.
    if (!reply || reply->format != 8)
        return {};
    return {reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                    xcb_get_property_value_length(reply.get()))};
}

QList<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window) {
    const auto reply = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()));
}

// WM_CLASS holds two NUL-terminated texts: the instance, then the class.
bool hasClass(const QByteArray& wmClass, const QString& windowClass) {
    // The trailing NUL leaves an empty part, which is skipped, so an empty windowClass never
    // matches.
    for (const QByteArray& part : wmClass.split('\0')) {
        if (!part.isEmpty() && QString::fromLatin1(part).compare(windowClass, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct Atoms {
    xcb_atom_t netWmName;
    xcb_atom_t utf8String;
};

QString titleOfWindow(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
    const Property netName = readProperty(connection, window, atoms.netWmName);
    QString title;
    if (!netName.value.isEmpty()) {
        title = QString::fromUtf8(netName.value);
    } else {
        const Property name = readProperty(connection, window, XCB_ATOM_WM_NAME);
        title =
            name.type == atoms.utf8String ? QString::fromUtf8(name.value) : QString::fromLatin1(name.value);
    }
    return title.left(kMaxTitle);
}

} // namespace

X11WindowTitles::X11WindowTitles(QByteArray displayName) : FDisplayName(std::move(displayName)) {}

std::optional<QString> X11WindowTitles::titleOf(const QString& windowClass) const {
    // An empty display name gives nothing without connecting.
    if (FDisplayName.isEmpty())
        return std::nullopt;
    int screenNumber = 0;
    // xcb_connect sets screenNumber to the screen that the display name picks; the connection is
    // disconnected on every return below.
    const Connection connection(xcb_connect(FDisplayName.constData(), &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // Steps the roots iterator forward to that screen; a number past the last screen leaves rem at
    // 0 and ends the lookup.
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem <= 0)
        return std::nullopt;
    const Atoms atoms{internAtom(connection.get(), "_NET_WM_NAME"),
                      internAtom(connection.get(), "UTF8_STRING")};

    // The root's children come bottom first; the topmost window wins. A child without a class is
    // taken for a window manager's frame around the real window.
    QList<xcb_window_t> topLevel = childrenOf(connection.get(), screen.data->root);
    for (auto window = topLevel.crbegin(); window != topLevel.crend(); ++window) {
        const QByteArray wmClass = readProperty(connection.get(), *window, XCB_ATOM_WM_CLASS).value;
        // A frame without WM_CLASS has its children tried in their stacking order; a top-level
        // window with a class is the only candidate, and the class already read for it is reused.
        const QList<xcb_window_t> candidates =
            wmClass.isEmpty() ? childrenOf(connection.get(), *window) : QList<xcb_window_t>{*window};
        for (const xcb_window_t candidate : candidates) {
            const QByteArray candidateClass =
                candidate == *window ? wmClass
                                     : readProperty(connection.get(), candidate, XCB_ATOM_WM_CLASS).value;
            if (hasClass(candidateClass, windowClass))
                return titleOfWindow(connection.get(), candidate, atoms);
        }
    }
    return std::nullopt;
}

} // namespace velmaru
