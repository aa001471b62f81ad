#include "app/window_frame.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace app {

namespace {

// How long the window manager may take to answer. A few milliseconds is usual, but on a loaded
// desk it may not be scheduled for a good part of a second, and a window placed without its frame
// keeps its title bar off the screen; the wait ends as soon as the answer is there.
constexpr int kAnswerWaitMs = 3000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

XcbReply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                            xcb_atom_t name, xcb_atom_t type, uint32_t length) {
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

// True when a window manager that answers frame requests runs on `root`.
bool managerAnswersFrameRequests(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const auto check =
        property(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!check || xcb_get_property_value_length(check.get()) < 4) return false;
    const auto supported =
        property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    if (!supported) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == request) return true;
    return false;
}

// The program's connection to the X server; none on other platforms.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The extents the window manager set on `window` (left, right, top, bottom), when it has.
std::optional<QMargins> frameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const auto answer = property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!answer || xcb_get_property_value_length(answer.get()) < 16) return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3]));
}

}  // namespace

std::optional<QMargins> windowManagerFrame(QWidget* window) {
    xcb_connection_t* connection = window != nullptr ? x11Connection() : nullptr;
    if (connection == nullptr) return QMargins();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (screen == nullptr || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !managerAnswersFrameRequests(connection, screen->root, request)) {
        return QMargins();
    }

    // The window manager sets the extents it would give the window on the window itself.
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    do {
        if (const auto frame = frameExtents(connection, id, extents)) return frame;
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

LateFrameWatch::LateFrameWatch(QWidget* window) : QObject(window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return;
    window_ = static_cast<quint32>(window->winId());
    extentsAtom_ = atom(connection, "_NET_FRAME_EXTENTS");
    // The toolkit's windows already listen for their property changes; the manager's answer is one.
    if (extentsAtom_ != XCB_ATOM_NONE) QCoreApplication::instance()->installNativeEventFilter(this);
}

LateFrameWatch::~LateFrameWatch() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool LateFrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (reported_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
        if (static_cast<const xcb_map_notify_event_t*>(message)->window != window_) return false;
        mapped_ = true;
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != window_ || change->atom != extentsAtom_ ||
            change->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        xcb_connection_t* connection = x11Connection();
        if (connection != nullptr) frame_ = frameExtents(connection, window_, extentsAtom_);
    } else {
        return false;
    }
    // The manager may answer the request for the frame before it takes the window; a place asked for
    // before it has placed the window would be lost, so the answer waits for the window on screen.
    if (!mapped_ || !frame_) return false;
    reported_ = true;
    // Not from inside the toolkit's event handling: the window is moved and resized in answer.
    QMetaObject::invokeMethod(
        this,
        [this, margins = *frame_] {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            emit frameKnown(margins);
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace app
