/*
 * Builds and shows the start-up splash. The built-in picture is drawn in code and replaced by
 * logo.bmp from the program folder when that file loads, and the window is sized to the picture
 * plus kMargin and centred on the primary screen. On each show the rendered window is grabbed and
 * every pure black pixel is masked out, which gives the see-through corners. showPainted() runs
 * the event loop until paintEvent() records a paint made while the window was exposed; releasing
 * the mouse on the picture closes the window.
 */
#include "app/splash_window.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "app/release.h"
#include "shell/form_fonts.h"
#include "ui_splash_window.h"

namespace app {

namespace {
constexpr char kLogoFile[] = "logo.bmp";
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
      ui_(std::make_unique<Ui::TFrmSplash>()) {
    ui_->setupUi(this);
    shell::applyFormFonts(this);
    ui_->SplashImage->setPixmap(builtInSplashPicture());
    ui_->SplashImage->installEventFilter(this);
    FormCreate(programFolder);
}

TFrmSplash::~TFrmSplash() = default;

QLabel* TFrmSplash::SplashImage() const { return ui_->SplashImage; }
QLabel* TFrmSplash::lblModelo() const { return ui_->lblModelo; }
QLabel* TFrmSplash::LblVersao() const { return ui_->LblVersao; }

void TFrmSplash::FormCreate(const QString& programFolder) {
    const QString logo = QDir(programFolder).filePath(QString::fromLatin1(kLogoFile));
    if (QFileInfo::exists(logo)) {
        QPixmap picture(logo);
        // A file that fails to load leaves the built-in picture in place.
        if (!picture.isNull()) ui_->SplashImage->setPixmap(picture);
    }
    ui_->LblVersao->setText(QString::fromLatin1(kReleaseText));
    ui_->LblVersao->adjustSize();
    ui_->lblModelo->adjustSize();

    // The window takes the picture's size plus the margin on every side.
    const QSize picture = ui_->SplashImage->pixmap().size();
    ui_->SplashImage->setGeometry(kMargin, kMargin, picture.width(), picture.height());
    setFixedSize(picture.width() + 2 * kMargin, picture.height() + 2 * kMargin);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Puts the window's centre on the screen's centre; without a primary screen the position
        // is left as it is.
        move(screen->geometry().center() - rect().center());
    }
}

void TFrmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTransparency();
}

void TFrmSplash::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // showPainted() waits on this flag, so only a paint that can reach the screen sets it.
    if (windowHandle() != nullptr && windowHandle()->isExposed()) paintedOnScreen_ = true;
}

bool TFrmSplash::showPainted(int timeoutMs) {
    show();
    const QDeadlineTimer deadline(timeoutMs);
    while (!paintedOnScreen_ && !deadline.hasExpired()) {
        // Forces an immediate paint once the window is exposed instead of waiting for a queued
        // update.
        if (windowHandle() != nullptr && windowHandle()->isExposed()) repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from spinning at full load while the window is being
        // mapped.
        if (!paintedOnScreen_) QThread::msleep(2);
    }
    return paintedOnScreen_;
}

void TFrmSplash::updateTransparency() {
    // Render picture and labels together, then cut away every black pixel.
    clearMask();
    const QImage rendered = grab().toImage();
    // MaskOutColor makes the black pixels the transparent part; any label pixel that is exactly
    // black is cut away too.
    const QBitmap mask = QBitmap::fromImage(rendered.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskOutColor));
    setMask(mask);
}

bool TFrmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->SplashImage && event->type() == QEvent::MouseButtonRelease) {
        SplashImageClick();
        // Returning true keeps the release from reaching the label itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmSplash::SplashImageClick() { close(); }

}  // namespace app
