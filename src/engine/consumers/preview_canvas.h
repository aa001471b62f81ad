#pragma once
// What a preview shows, shared by the preview object and its widgets (the one inside the host window
// and, while on, the full-screen one): the newest frame, the level overlay and the plug-ins.
// Engine-internal.
//
// Threads: setFrame() runs on the preview's streaming thread and only swaps the frame under a short
// lock and posts one repaint (never more than one waits); everything else runs on the user-interface
// thread.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class QRect;

namespace engine {

class LevelStore;
class PreviewPlugin;
class PreviewWidget;

struct LevelOverlay {
    bool on = false;
    bool perChannel = false;  // one bar per channel, else one bar for the track
    double position = 0.01;   // left edge of the bars, as a fraction of the picture's width
    QColor color = QColor(Qt::blue);
};

class PreviewCanvas : public std::enable_shared_from_this<PreviewCanvas> {
public:
    // The newest frame; the one before is released (it may still be painting, it is shared).
    void setFrame(QImage frame);
    void clear();
    QImage frame() const;

    void paint(QPainter& painter, const QRect& area);

    void setLevelOverlay(const LevelOverlay& overlay);
    void setLevels(std::shared_ptr<const LevelStore> levels);
    void addPlugin(std::shared_ptr<PreviewPlugin> plugin);
    bool removePlugin(const PreviewPlugin* plugin);

    // The widgets that show this canvas; the full-screen one, when set, decides the picture size.
    void setEmbeddedWidget(PreviewWidget* widget);
    void setFullScreenWidget(PreviewWidget* widget);
    PreviewWidget* embeddedWidget() const { return embedded_; }
    PreviewWidget* fullScreenWidget() const { return fullScreen_; }
    // The size, in device pixels, GStreamer scales the picture to.
    QSize targetSize() const;

    // Called by the widgets.
    void widgetResized(PreviewWidget* widget);
    void escapePressed();

    std::function<void(QSize)> onTargetSizeChanged;
    std::function<void()> onEscape;

private:
    void paintLevels(QPainter& painter, const QRect& area) const;

    mutable std::mutex frameMutex_;
    QImage frame_;
    std::atomic<bool> repaintPending_{false};

    LevelOverlay overlay_;
    std::shared_ptr<const LevelStore> levels_;
    std::vector<std::shared_ptr<PreviewPlugin>> plugins_;
    QPointer<PreviewWidget> embedded_;
    QPointer<PreviewWidget> fullScreen_;
};

}  // namespace engine
