#pragma once
// The frame a window manager puts around a top-level window (title bar and borders), known
// before the window is first shown: the main window fills the screen with its frame, so its
// controls are stretched to the screen less the frame before anything is on screen.

#include <QMargins>

class QWidget;

namespace app {

// The frame the running window manager will give `window` (a top-level widget; its native window
// is created if needed, not shown). Asked of the window manager on X11 and waited for a short,
// bounded time; no frame without a window manager, on other platforms, or when it does not answer.
QMargins windowManagerFrame(QWidget* window);

}  // namespace app
