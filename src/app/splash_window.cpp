#include "app/splash_window.h"

#include <QBitmap>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "app/release.h"

namespace app {

namespace {
constexpr char kLogoFile[] = "logo.bmp";
constexpr char kCaption[] = "FERROW";
}  // namespace

QPixmap builtInSplashPicture() {
    QPixmap picture(624, 386);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A rounded slate card on black: the black corners vanish with the window's transparency.
    QLinearGradient card(0, 0, 0, 386);
    card.setColorAt(0, QColor(58, 66, 78));
    card.setColorAt(1, QColor(24, 28, 34));
    painter.setBrush(card);
    painter.setPen(QPen(QColor(232, 128, 32), 3));
    painter.drawRoundedRect(QRectF(6, 6, 612, 374), 28, 28);
    // A stylised play mark in the station orange.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(232, 128, 32));
    const QPointF play[] = {{90, 120}, {90, 230}, {180, 175}};
    painter.drawPolygon(play, 3);
    painter.setBrush(QColor(200, 200, 205));
    painter.drawEllipse(QPointF(135, 175), 14, 14);
    return picture;
}

TFrmSplash::TFrmSplash(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen),
      splashImage_(new QLabel(this)),
      lblModelo_(new QLabel(this)),
      lblVersao_(new QLabel(this)) {
    setObjectName("FrmSplash");
    setWindowTitle(QString::fromLatin1(kCaption));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    splashImage_->setObjectName("SplashImage");
    splashImage_->setAlignment(Qt::AlignCenter);
    splashImage_->setPixmap(builtInSplashPicture());
    splashImage_->installEventFilter(this);

    lblModelo_->setObjectName("lblModelo");
    lblModelo_->setText("VARNEL");
    QFont modelo("Pirulen Rg");
    modelo.setPixelSize(24);
    lblModelo_->setFont(modelo);
    lblModelo_->setStyleSheet("color: white; background: transparent;");
    lblModelo_->move(224, 176);

    lblVersao_->setObjectName("LblVersao");
    lblVersao_->setText("Versão");
    QFont versao("Arial");
    versao.setPixelSize(13);
    lblVersao_->setFont(versao);
    lblVersao_->setAlignment(Qt::AlignCenter);
    lblVersao_->setStyleSheet("color: #FFFBF0; background: transparent;");
    lblVersao_->move(305, 324);

    FormCreate(programFolder);
}

void TFrmSplash::FormCreate(const QString& programFolder) {
    const QString logo = QDir(programFolder).filePath(QString::fromLatin1(kLogoFile));
    if (QFileInfo::exists(logo)) {
        QPixmap picture(logo);
        if (!picture.isNull()) splashImage_->setPixmap(picture);
    }
    lblVersao_->setText(QString::fromLatin1(kReleaseText));
    lblVersao_->adjustSize();
    lblModelo_->adjustSize();

    // The window takes the picture's size plus the margin on every side.
    const QSize picture = splashImage_->pixmap().size();
    splashImage_->setGeometry(kMargin, kMargin, picture.width(), picture.height());
    setFixedSize(picture.width() + 2 * kMargin, picture.height() + 2 * kMargin);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TFrmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTransparency();
}

void TFrmSplash::updateTransparency() {
    // Render picture and labels together, then cut away every black pixel.
    clearMask();
    const QImage rendered = grab().toImage();
    const QBitmap mask = QBitmap::fromImage(rendered.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskOutColor));
    setMask(mask);
}

bool TFrmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splashImage_ && event->type() == QEvent::MouseButtonRelease) {
        SplashImageClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmSplash::SplashImageClick() { close(); }

}  // namespace app
