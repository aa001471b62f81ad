/*
 * Paints the shared preview canvas into this widget and reports its resizes and the Esc key back
 * to the canvas. With a host, it lies over the host, follows the host's size through an event
 * filter and lets mouse events through. Without one, it is a top-level window that takes keyboard
 * focus and hides the cursor.
 */
#include "engine/consumers/preview_widget.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "engine/consumers/preview_canvas.h"

namespace engine {

PreviewWidget::PreviewWidget(std::shared_ptr<PreviewCanvas> canvas, QWidget* host)
    : QWidget(host), canvas_(std::move(canvas)) {
    // The canvas paints every pixel of the area it is given, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (host != nullptr) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(host->rect());
        host->installEventFilter(this);
    } else {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::BlankCursor);
    }
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_->paint(painter, rect());
}

void PreviewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas_->widgetResized(this);
}

void PreviewWidget::keyPressEvent(QKeyEvent* event) {
    // The full-screen picture has the keyboard; Esc leaves it as it does from the main window.
    if (event->key() == Qt::Key_Escape && parentWidget() == nullptr) {
        canvas_->escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace engine
