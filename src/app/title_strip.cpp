#include "app/title_strip.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/form_fonts.h"
#include "shell/led.h"
#include "ui_title_strip.h"

namespace app {

namespace {

constexpr int kCaptionWidth = 120;
constexpr int kEmblemSide = 30;
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kOrange(0xff, 0x80, 0x00);

// The small emblem beside the product name: an orange disc with a play mark, drawn here so the
// program carries no picture file for it.
QPixmap emblem(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kSilver, 2));
    painter.setBrush(kOrange);
    painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    QPainterPath play;
    play.moveTo(side * 0.38, side * 0.28);
    play.lineTo(side * 0.74, side * 0.5);
    play.lineTo(side * 0.38, side * 0.72);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(36, 41, 48));
    painter.drawPath(play);
    return pixmap;
}

}  // namespace

TitleStrip::TitleStrip(int width, int recordLeft, int playerLeft, int pictureWidth, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TitleStrip>()) {
    ui_->setupUi(this);
    shell::applyFormFonts(this);
    ui_->ImageLogo->setPixmap(emblem(kEmblemSide));

    // The form shows the strip over the design surface's pictures; the parts follow the pictures
    // actually given. The two copies of the name, the orange one a little lower and to the
    // right, read as one shadowed logo.
    resize(width, kHeight);
    ui_->LabelLogoSombra->setGeometry(10, 2, recordLeft - 12, kHeight - 2);
    ui_->LabelLogo->setGeometry(8, 0, recordLeft - 12, kHeight - 2);
    ui_->LabelRecord->setGeometry(recordLeft + (pictureWidth - kCaptionWidth) / 2, 10, kCaptionWidth, 24);
    ui_->LabelPlayer->setGeometry(playerLeft + (pictureWidth - kCaptionWidth) / 2, 10, kCaptionWidth, 24);
    ui_->LedPlay->move(ui_->LabelPlayer->geometry().right() + 6, 14);
    ui_->ImageLogo->move(width - kEmblemSide - 10, (kHeight - kEmblemSide) / 2 + 2);
}

TitleStrip::~TitleStrip() = default;

shell::Led* TitleStrip::LedPlay() const { return ui_->LedPlay; }
QLabel* TitleStrip::recordCaption() const { return ui_->LabelRecord; }
QLabel* TitleStrip::playerCaption() const { return ui_->LabelPlayer; }

}  // namespace app
