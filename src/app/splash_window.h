#pragma once
// The borderless picture window shown while the program starts; the main window hides it
// at the end of its first show, or the operator clicks it away. Black pixels are see-through.
// The picture and captions are placed in splash_window.ui.

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace app {

namespace Ui {
class TFrmSplash;
}

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    // `programFolder` is where "logo.bmp" is looked for (the executable's folder).
    explicit TFrmSplash(const QString& programFolder, QWidget* parent = nullptr);
    ~TFrmSplash() override;

    QLabel* SplashImage() const;
    QLabel* lblModelo() const;
    QLabel* LblVersao() const;

    static constexpr int kMargin = 4;

    // Shows the window and returns once it is on the screen with its picture painted, or after
    // `timeoutMs`; true when painted. A paint before the window is exposed is lost, and what
    // follows start-up's splash (building the main window) keeps the event loop busy a while.
    bool showPainted(int timeoutMs = 1000);
    // True once the window has been painted while on the screen.
    bool paintedOnScreen() const { return paintedOnScreen_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate(const QString& programFolder);
    void SplashImageClick();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateTransparency();

    std::unique_ptr<Ui::TFrmSplash> ui_;
    bool paintedOnScreen_ = false;
};

// The built-in product picture (624 x 386).
QPixmap builtInSplashPicture();

}  // namespace app
