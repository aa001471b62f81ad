#pragma once
// The strip across the top of the main window: the product logo, the captions over the two
// pictures and the blinking LED of the clock timer. Owned by the main window's design surface.
// The parts and their look are in title_strip.ui, laid out there for the main window's design
// surface.

#include <QWidget>
#include <memory>

class QLabel;

namespace shell {
class Led;
}

namespace app {

namespace Ui {
class TitleStrip;
}

class TitleStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    // The captions are centred over the pictures that start at `recordLeft` and `playerLeft` and
    // are `pictureWidth` wide (surface coordinates; the strip starts at the surface's left edge).
    TitleStrip(int width, int recordLeft, int playerLeft, int pictureWidth, QWidget* parent = nullptr);
    ~TitleStrip() override;

    shell::Led* LedPlay() const;
    QLabel* recordCaption() const;
    QLabel* playerCaption() const;

private:
    std::unique_ptr<Ui::TitleStrip> ui_;
};

}  // namespace app
