#pragma once
// The widget a preview paints its newest frame into. One lives inside the window the program gives the
// preview (filling it, and letting mouse clicks through to it, so the window's own double-click still
// works); another is the full-screen picture while that is on. Created and owned by the preview;
// user-interface thread only.

#include <QWidget>
#include <memory>

namespace engine {

class PreviewCanvas;

class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    // Embedded in `host` when given (follows its size), else a top-level window.
    PreviewWidget(std::shared_ptr<PreviewCanvas> canvas, QWidget* host);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<PreviewCanvas> canvas_;
};

}  // namespace engine
