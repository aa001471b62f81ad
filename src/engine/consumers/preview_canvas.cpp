/*
 * Holds the newest preview frame, the level overlay and the plug-ins, and paints them into
 * whichever widget asks. Streaming threads hand in frames under a mutex. An atomic flag keeps at
 * most one repaint queued on the user-interface thread, and a weak reference lets that repaint
 * skip a canvas already gone. The canvas works out the pipeline's target size from the full-screen
 * widget, or else the embedded one, and reports it through onTargetSizeChanged whenever a widget
 * is set or the active one is resized.
 */
#include "engine/consumers/preview_canvas.h"

#include <QPainter>
#include <algorithm>

#include "engine/core/level_store.h"
#include "engine/consumers/preview_plugin.h"
#include "engine/consumers/preview_widget.h"
#include "engine/core/main_thread.h"

namespace engine {

namespace {
// The overlay's scale: the bottom of the bar is -60 dBFS, the top 0 dBFS.
constexpr float kFloorDb = -60.0f;
// Used when no widget is set or the active one is under 2 px on a side.
const QSize kDefaultTarget(320, 180);
}  // namespace

void PreviewCanvas::setFrame(QImage frame) {
    {
        std::lock_guard lock(frameMutex_);
        frame_ = std::move(frame);
    }
    // One repaint in the queue is enough: it paints whatever frame is newest when it runs.
    if (repaintPending_.exchange(true)) return;
    std::weak_ptr<PreviewCanvas> weak = weak_from_this();
    postToUiThread([weak] {
        std::shared_ptr<PreviewCanvas> canvas = weak.lock();
        if (!canvas) return;
        // Cleared before the updates, so a frame arriving after this point queues a fresh repaint.
        canvas->repaintPending_ = false;
        if (canvas->embedded_) canvas->embedded_->update();
        if (canvas->fullScreen_) canvas->fullScreen_->update();
    });
}

void PreviewCanvas::clear() {
    {
        std::lock_guard lock(frameMutex_);
        frame_ = QImage();
    }
    if (embedded_) embedded_->update();
    if (fullScreen_) fullScreen_->update();
}

QImage PreviewCanvas::frame() const {
    std::lock_guard lock(frameMutex_);
    return frame_;
}

void PreviewCanvas::paint(QPainter& painter, const QRect& area) {
    const QImage image = frame();
    if (image.isNull()) {
        painter.fillRect(area, Qt::black);
    } else if (image.size() == area.size()) {
        painter.drawImage(area.topLeft(), image);
    } else {
        // Only between a resize and the first frame GStreamer scaled to the new size.
        painter.fillRect(area, Qt::black);
        painter.drawImage(area, image);
    }
    if (overlay_.on) paintLevels(painter, area);
    for (const std::shared_ptr<PreviewPlugin>& plugin : plugins_) plugin->paint(painter, area);
}

void PreviewCanvas::paintLevels(QPainter& painter, const QRect& area) const {
    if (!levels_ || levels_->trackCount() == 0) return;
    // Only the last track's levels are shown.
    const int track = levels_->trackCount() - 1;
    std::vector<float> bars =
        overlay_.perChannel ? levels_->channelLevels(track) : std::vector<float>{levels_->trackLevel(track)};
    if (bars.empty()) return;
    // On a 1920 px wide area, bars are 24 px wide with 8 px gaps.
    const int barWidth = std::max(3, area.width() / 80);
    const int gap = std::max(1, barWidth / 3);
    // The bar spans 60% of the height and ends at 80% of it.
    const int height = area.height() * 6 / 10;
    const int bottom = area.top() + area.height() * 8 / 10;
    int x = area.left() + static_cast<int>(overlay_.position * area.width());
    const QColor backdrop(0, 0, 0, 128);
    for (float db : bars) {
        // Maps dB linearly from -60 to 0 onto 0 to 1: -20 dB gives 40/60, about two-thirds of the
        // bar; values outside that range are clamped.
        const float fraction = std::clamp((db - kFloorDb) / -kFloorDb, 0.0f, 1.0f);
        const int filled = static_cast<int>(fraction * static_cast<float>(height));
        painter.fillRect(QRect(x, bottom - height, barWidth, height), backdrop);
        painter.fillRect(QRect(x, bottom - filled, barWidth, filled), overlay_.color);
        x += barWidth + gap;
    }
}

void PreviewCanvas::setLevelOverlay(const LevelOverlay& overlay) {
    overlay_ = overlay;
    if (embedded_) embedded_->update();
}

void PreviewCanvas::setLevels(std::shared_ptr<const LevelStore> levels) { levels_ = std::move(levels); }

void PreviewCanvas::addPlugin(std::shared_ptr<PreviewPlugin> plugin) {
    // Null and duplicate plug-ins are ignored.
    if (plugin && std::find(plugins_.begin(), plugins_.end(), plugin) == plugins_.end())
        plugins_.push_back(std::move(plugin));
}

bool PreviewCanvas::removePlugin(const PreviewPlugin* plugin) {
    const auto before = plugins_.size();
    // Removes every entry with this address; the result says whether any was removed.
    std::erase_if(plugins_, [plugin](const std::shared_ptr<PreviewPlugin>& p) { return p.get() == plugin; });
    return plugins_.size() != before;
}

void PreviewCanvas::setEmbeddedWidget(PreviewWidget* widget) {
    embedded_ = widget;
    if (onTargetSizeChanged) onTargetSizeChanged(targetSize());
}

void PreviewCanvas::setFullScreenWidget(PreviewWidget* widget) {
    fullScreen_ = widget;
    if (onTargetSizeChanged) onTargetSizeChanged(targetSize());
}

QSize PreviewCanvas::targetSize() const {
    // The full-screen widget takes precedence. Size is in device pixels: 800x450 at a ratio of 2
    // gives 1600x900.
    const PreviewWidget* widget = fullScreen_ ? fullScreen_.data() : embedded_.data();
    if (widget == nullptr || widget->width() < 2 || widget->height() < 2) return kDefaultTarget;
    return widget->size() * widget->devicePixelRatio();
}

void PreviewCanvas::widgetResized(PreviewWidget* widget) {
    // Resizes of the widget not being drawn into leave the target size unchanged.
    const bool active = fullScreen_ ? widget == fullScreen_.data() : widget == embedded_.data();
    if (active && onTargetSizeChanged) onTargetSizeChanged(targetSize());
}

void PreviewCanvas::escapePressed() {
    if (onEscape) onEscape();
}

}  // namespace engine
