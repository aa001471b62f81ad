#pragma once
// Something drawn on a preview's picture by a plug-in (the closed-caption display). Plug-ins are
// painted after the picture and the level overlay, in the order they were added, on the user-interface
// thread; they read whatever they show from their own state and must not block.

#include <QRect>

class QPainter;

namespace engine {

class PreviewPlugin {
public:
    virtual ~PreviewPlugin() = default;

    // Draws on `painter` over the picture, which fills `picture` (the widget's area, borders included).
    virtual void paint(QPainter& painter, const QRect& picture) = 0;
};

}  // namespace engine
