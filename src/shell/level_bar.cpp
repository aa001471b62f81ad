/*
 * Draws a segmented horizontal level bar with a peak mark. setPosition clamps the value into the
 * range, raises the peak at once or lets it fall back by the decay fraction, and repaints.
 * paintEvent lights each segment whose start level lies below the position and draws the peak as a
 * two-pixel bar. Changing either bound re-applies the position, so the position and the peak stay
 * inside the new range.
 */
#include "shell/level_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace shell {

namespace {

constexpr int kSegmentWidth = 4;
constexpr int kSegmentGap = 1;

}  // namespace

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    peak_ = minimum_;
}

void LevelBar::setMinimum(int minimum) {
    minimum_ = minimum;
    // Pushing the other bound along keeps minimum <= maximum, which every clamp below relies on.
    maximum_ = std::max(maximum_, minimum_);
    setPosition(position_);
}

void LevelBar::setMaximum(int maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setPosition(position_);
}

void LevelBar::setPosition(int position) {
    const int clamped = std::clamp(position, minimum_, maximum_);
    if (clamped >= peak_) {
        peak_ = clamped;
    } else {
        // Example: peak 200, new position 100 and decay 0.2 give 200 - 100 * 0.2 = 180.
        peak_ -= (peak_ - clamped) * decay_;
    }
    peak_ = std::clamp(peak_, static_cast<double>(minimum_), static_cast<double>(maximum_));
    const bool changed = clamped != position_;
    position_ = clamped;
    update();
    if (changed) emit positionChanged(position_);
}

void LevelBar::setDecayFactor(double factor) { decay_ = std::clamp(factor, 0.0, 1.0); }

int LevelBar::peak() const { return static_cast<int>(std::lround(peak_)); }

QColor LevelBar::segmentColor(int level, bool lit) const {
    // span is at least 1, so a range with minimum == maximum does not divide by zero. On 0..255,
    // level 179 gives 0.702 (yellow) and level 178 gives 0.698 (green).
    const double span = std::max(1, maximum_ - minimum_);
    const double fraction = (level - minimum_) / span;
    if (fraction >= kTopBandStart) return lit ? QColor(Qt::red) : QColor(0x80, 0x00, 0x00);
    if (fraction >= kMiddleBandStart) return lit ? QColor(Qt::yellow) : QColor(0x80, 0x80, 0x00);
    return lit ? QColor(0x00, 0xff, 0x00) : QColor(0x00, 0x80, 0x00);
}

QSize LevelBar::sizeHint() const { return {200, 14}; }

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int usable = width() - 2;
    if (usable <= 0 || height() <= 2) return;
    const double span = std::max(1, maximum_ - minimum_);
    const int peakLevel = peak();
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    for (int x = 0; x < usable; x += kSegmentWidth + kSegmentGap) {
        // The segment stands for the level at its left edge; it is lit when the position has
        // passed that level.
        const int level = minimum_ + static_cast<int>(std::floor(x * span / usable));
        const bool lit = position_ > minimum_ && level < position_;
        const int w = std::min(kSegmentWidth, usable - x);
        painter.fillRect(QRect(inner.x() + x, inner.y(), w, inner.height()), segmentColor(level, lit));
    }
    if (peakLevel > minimum_) {
        // The mark ends at the peak's pixel offset. For peak 128 on 0..255 with 200 usable pixels,
        // lround(100.39) = 100, so the mark covers inner pixels 98..99.
        const int x = inner.x() + static_cast<int>(std::lround((peakLevel - minimum_) * usable / span)) - 1;
        painter.fillRect(QRect(std::max(inner.x(), x - 1), inner.y(), 2, inner.height()),
                         segmentColor(peakLevel - 1, true));
    }
}

}  // namespace shell
