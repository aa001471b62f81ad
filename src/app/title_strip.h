#pragma once
// The strip across the top of the main window: the product logo, the captions over the two
// pictures and the blinking LED of the clock timer. Owned by the main window's design surface.

#include <QWidget>

class QLabel;

namespace shell {
class Led;
}

namespace app {


class TitleStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    // The captions are centred over the pictures that start at `recordLeft` and `playerLeft` and
    // are `pictureWidth` wide (surface coordinates; the strip starts at the surface's left edge).
    TitleStrip(int width, int recordLeft, int playerLeft, int pictureWidth, QWidget* parent = nullptr);

    shell::Led* LedPlay() const { return LedPlay_; }
    QLabel* recordCaption() const { return recordCaption_; }
    QLabel* playerCaption() const { return playerCaption_; }

private:
    shell::Led* LedPlay_ = nullptr;
    QLabel* recordCaption_ = nullptr;
    QLabel* playerCaption_ = nullptr;
};

}  // namespace app
