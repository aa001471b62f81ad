#pragma once
// The frame a window manager puts around a top-level window (title bar and borders), known
// before the window is first shown: the main window fills the screen with its frame, so its
// controls are stretched to the screen less the frame before anything is on screen.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <optional>

class QWidget;

namespace app {

// The frame the running window manager will give `window` (a top-level widget; its native window
// is created if needed, not shown). Asked of the window manager on X11 and waited for a short,
// bounded time. No frame without a window manager or on other platforms; nothing (std::nullopt)
// when a window manager runs but did not answer in time (stopped or starved): it gives the frame
// later, when it runs again, and LateFrameWatch reports it then.
std::optional<QMargins> windowManagerFrame(QWidget* window);

// Reports the frame the window manager gives `window` once it has set it and shown the window, for a
// window placed before its manager answered. A child of the window; it stops listening after that once.
class LateFrameWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit LateFrameWatch(QWidget* window);
    ~LateFrameWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Queued: the window may be moved and resized from a slot.
    void frameKnown(QMargins frame);

private:
    quint32 window_ = 0;
    quint32 extentsAtom_ = 0;
    std::optional<QMargins> frame_;
    bool mapped_ = false;
    bool reported_ = false;
};

}  // namespace app
