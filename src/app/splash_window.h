#pragma once
// The borderless picture window shown while the program starts; the main window hides it
// at the end of its first show, or the operator clicks it away. Black pixels are see-through.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace app {

class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    // `programFolder` is where "logo.bmp" is looked for (the executable's folder).
    explicit TFrmSplash(const QString& programFolder, QWidget* parent = nullptr);

    QLabel* SplashImage() const { return splashImage_; }
    QLabel* lblModelo() const { return lblModelo_; }
    QLabel* LblVersao() const { return lblVersao_; }

    static constexpr int kMargin = 4;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QString& programFolder);
    void SplashImageClick();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateTransparency();

    QLabel* splashImage_;
    QLabel* lblModelo_;
    QLabel* lblVersao_;
};

// The built-in product picture (624 x 386).
QPixmap builtInSplashPicture();

}  // namespace app
