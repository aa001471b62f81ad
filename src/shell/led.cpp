/*
 * Draws a round indicator lamp that is lit or dark. The setters store the state and ask for a
 * repaint, and paintEvent fills a centred circle with a radial gradient built from shownColor.
 * Only a real change of the lit state emits litChanged.
 */
#include "shell/led.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace shell {

Led::Led(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Led::setLit(bool lit) {
    // Returning early on an unchanged state means litChanged reports only real transitions.
    if (lit == lit_) return;
    lit_ = lit;
    update();
    emit litChanged(lit_);
}

void Led::setColor(const QColor& color) {
    color_ = color;
    update();
}

QColor Led::shownColor() const { return lit_ ? color_ : color_.darker(350); }

QSize Led::sizeHint() const { return {14, 14}; }

void Led::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The largest centred square that fits, with one pixel kept for the outline: a 14×10 widget
    // gives side 8, with the lamp at x 3, y 1.
    const int side = std::min(width(), height()) - 2;
    if (side <= 0) return;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor base = shownColor();
    QRadialGradient glow(lamp.center() - QPointF(side / 5.0, side / 5.0), side / 1.4);
    glow.setColorAt(0.0, lit_ ? base.lighter(170) : base.lighter(130));
    glow.setColorAt(1.0, base);
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(glow);
    painter.drawEllipse(lamp);
}

}  // namespace shell
