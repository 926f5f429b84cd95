#include "services/titles/X11WindowTitles.h"

#include <QList>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velmaru {
namespace {

constexpr qsizetype kMaxTitle = 1024;
// Property lengths are asked for in 32-bit units: 4 KiB covers any title or class we keep.
constexpr uint32_t kPropertyLongs = 1024;
// A crowded desktop is walked from the top down to here; a window further down counts as absent.
constexpr qsizetype kMaxTopLevelWindows = 8192;
// A window manager's frame holds the real window and perhaps a decoration or two.
constexpr qsizetype kMaxFramedWindows = 8;
// Requests sent before their replies are read: the server answers a whole batch in one round trip.
constexpr qsizetype kBatch = 256;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray value;
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    return xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
}

Property receiveProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    const auto reply = owned(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                    xcb_get_property_value_length(reply.get()))};
}

Property readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    if (name == XCB_ATOM_NONE)
        return {};
    return receiveProperty(connection, askProperty(connection, window, name));
}

// The WM_CLASS of each window, asked for together.
QList<QByteArray> classesOf(xcb_connection_t* connection, const QList<xcb_window_t>& windows) {
    QList<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows)
        cookies.append(askProperty(connection, window, XCB_ATOM_WM_CLASS));
    QList<QByteArray> classes;
    classes.reserve(cookies.size());
    for (const xcb_get_property_cookie_t cookie : cookies)
        classes.append(receiveProperty(connection, cookie).value);
    return classes;
}

// The children of each window, bottom first, asked for together.
QList<QList<xcb_window_t>> childrenOf(xcb_connection_t* connection, const QList<xcb_window_t>& windows) {
    QList<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows)
        cookies.append(xcb_query_tree(connection, window));
    QList<QList<xcb_window_t>> children;
    children.reserve(cookies.size());
    for (const xcb_query_tree_cookie_t cookie : cookies) {
        const auto reply = owned(xcb_query_tree_reply(connection, cookie, nullptr));
        const xcb_window_t* first = reply ? xcb_query_tree_children(reply.get()) : nullptr;
        children.append(reply
                            ? QList<xcb_window_t>(first, first + xcb_query_tree_children_length(reply.get()))
                            : QList<xcb_window_t>());
    }
    return children;
}

// WM_CLASS holds two NUL-terminated texts: the instance, then the class.
bool hasClass(const QByteArray& wmClass, const QString& windowClass) {
    for (const QByteArray& part : wmClass.split('\0')) {
        if (!part.isEmpty() && QString::fromLatin1(part).compare(windowClass, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first window of that class in `batch` (topmost first). A window without a class is taken for
// a window manager's frame, and the windows it holds are looked at in its place.
std::optional<xcb_window_t> findInBatch(xcb_connection_t* connection, const QList<xcb_window_t>& batch,
                                        const QString& windowClass) {
    const QList<QByteArray> classes = classesOf(connection, batch);
    QList<xcb_window_t> frames;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (classes[i].isEmpty())
            frames.append(batch[i]);
    }
    QList<QList<xcb_window_t>> framed = childrenOf(connection, frames);
    QList<xcb_window_t> inFrames;
    for (QList<xcb_window_t>& held : framed) {
        held.resize(std::min(held.size(), kMaxFramedWindows));
        inFrames += held;
    }
    const QList<QByteArray> inFrameClasses = classesOf(connection, inFrames);

    qsizetype frame = 0;
    qsizetype inFrame = 0;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (!classes[i].isEmpty()) {
            if (hasClass(classes[i], windowClass))
                return batch[i];
            continue;
        }
        for (const xcb_window_t held : framed[frame++]) {
            if (hasClass(inFrameClasses[inFrame++], windowClass))
                return held;
        }
    }
    return std::nullopt;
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

std::optional<QString> X11WindowTitles::titleOf(const QString& windowClass, const CancelToken& cancel) const {
    if (FDisplayName.isEmpty() || cancel.cancelled())
        return std::nullopt;
    int screenNumber = 0;
    const Connection connection(xcb_connect(FDisplayName.constData(), &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    // A server that stops answering must not hold the worker: cancelling shuts the socket, so a wait
    // for a reply ends with the connection's error (a missing reply, which reads as no window).
    const CancelToken::WakeGuard wake = cancel.onCancel(
        [socket = xcb_get_file_descriptor(connection.get())] { ::shutdown(socket, SHUT_RDWR); });
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    if (screen.rem <= 0)
        return std::nullopt;
    const Atoms atoms{internAtom(connection.get(), "_NET_WM_NAME"),
                      internAtom(connection.get(), "UTF8_STRING")};

    // The root's children come bottom first; the topmost window wins.
    QList<xcb_window_t> topLevel = childrenOf(connection.get(), {screen.data->root}).value(0);
    std::reverse(topLevel.begin(), topLevel.end());
    topLevel.resize(std::min(topLevel.size(), kMaxTopLevelWindows));
    for (qsizetype start = 0; start < topLevel.size(); start += kBatch) {
        if (cancel.cancelled())
            return std::nullopt;
        if (const std::optional<xcb_window_t> found =
                findInBatch(connection.get(), topLevel.mid(start, kBatch), windowClass))
            return titleOfWindow(connection.get(), *found, atoms);
    }
    return std::nullopt;
}

} // namespace velmaru
