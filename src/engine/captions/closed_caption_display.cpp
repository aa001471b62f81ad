/*
 * Holds caption text and display settings behind a pimpl, and paints the text as a boxed,
 * word-wrapped block in the lower safe area of a preview picture. Text and background colour are
 * shared with streaming threads under a mutex. The show flag and the state are atomics, so paint()
 * and state() can read them without locking. Property changes are checked and applied through
 * propertyChanged(), which the constructor's defaults also pass through.
 */
#include "engine/captions/closed_caption_display.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <atomic>
#include <mutex>

namespace engine {

struct ClosedCaptionDisplay::Impl {
    mutable std::mutex mutex;  // guards text and background, written from streaming threads
    QString text;
    QColor background{Qt::black};
    // Read by paint() before the lock is taken, so it is an atomic rather than mutex-guarded.
    std::atomic<bool> show{false};
    std::atomic<int> state{kStateClosed};
};

ClosedCaptionDisplay::ClosedCaptionDisplay() : d_(std::make_unique<Impl>()) {
    setProperty(kPropCaptionBackground, "black");
    setProperty(kPropShowSubtitles, "false");
}

ClosedCaptionDisplay::~ClosedCaptionDisplay() = default;

void ClosedCaptionDisplay::setCaptionText(const QString& text) {
    std::lock_guard lock(d_->mutex);
    d_->text = text;
}

QString ClosedCaptionDisplay::captionText() const {
    std::lock_guard lock(d_->mutex);
    return d_->text;
}

void ClosedCaptionDisplay::start(Object*) { d_->state = kStateRunning; }
void ClosedCaptionDisplay::close() { d_->state = kStateClosed; }
int ClosedCaptionDisplay::state() const { return d_->state; }

// Returning false rejects a malformed value, such as an unparsable colour or a flag other than
// "true"/"false". Names it does not handle are accepted unchanged.
bool ClosedCaptionDisplay::propertyChanged(const QString& name, const QString& value) {
    if (name == QLatin1String(kPropCaptionBackground)) {
        const QColor colour = QColor::fromString(value);
        if (!colour.isValid()) return false;
        std::lock_guard lock(d_->mutex);
        d_->background = colour;
    } else if (name == QLatin1String(kPropShowSubtitles)) {
        if (value != QLatin1String("true") && value != QLatin1String("false")) return false;
        d_->show = value == QLatin1String("true");
    }
    return true;
}

void ClosedCaptionDisplay::paint(QPainter& painter, const QRect& picture) {
    if (!d_->show) return;
    QString text;
    QColor background;
    {
        std::lock_guard lock(d_->mutex);
        text = d_->text;
        background = d_->background;
    }
    if (text.isEmpty()) return;
    // Captions sit in the lower part of the safe title area, as a television set draws them.
    QFont font = painter.font();
    // Font height is one eighteenth of the picture, at least 10 px: a 1080-line picture gives 60
    // px.
    font.setPixelSize(std::max(10, picture.height() / 18));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Insets 10% on each side: 1920x1080 leaves a 1536x864 area.
    const QRect safe = picture.adjusted(picture.width() / 10, picture.height() / 10, -picture.width() / 10,
                                        -picture.height() / 10);
    QRect box = metrics.boundingRect(safe, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, text);
    // Pads the text box by 6 px horizontally and 3 px vertically before filling it.
    box.adjust(-6, -3, 6, 3);
    painter.fillRect(box, background);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace engine
