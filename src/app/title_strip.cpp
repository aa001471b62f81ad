#include "app/title_strip.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/led.h"

namespace app {

namespace {

constexpr char kProductName[] = "Varnel";
constexpr char kRecordCaption[] = "RECORD";
constexpr char kPlayerCaption[] = "PLAYER";
constexpr int kCaptionWidth = 120;
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kOrange(0xff, 0x80, 0x00);

QLabel* logoLabel(const QString& name, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(kProductName), parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Pirulen Rg"));
    font.setPixelSize(29);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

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

QLabel* caption(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kSilver.name()));
    return label;
}

}  // namespace

TitleStrip::TitleStrip(int width, int recordLeft, int playerLeft, int pictureWidth, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TitleStrip"));
    resize(width, kHeight);

    // Two copies of the name, the orange one a little lower and to the right, read as one
    // shadowed logo.
    QLabel* shadow = logoLabel(QStringLiteral("LabelLogoSombra"), kOrange, this);
    shadow->setGeometry(10, 2, recordLeft - 12, kHeight - 2);
    QLabel* logo = logoLabel(QStringLiteral("LabelLogo"), kSilver, this);
    logo->setGeometry(8, 0, recordLeft - 12, kHeight - 2);

    recordCaption_ = caption(QStringLiteral("LabelRecord"), QString::fromLatin1(kRecordCaption), this);
    recordCaption_->setGeometry(recordLeft + (pictureWidth - kCaptionWidth) / 2, 10, kCaptionWidth, 24);
    playerCaption_ = caption(QStringLiteral("LabelPlayer"), QString::fromLatin1(kPlayerCaption), this);
    playerCaption_->setGeometry(playerLeft + (pictureWidth - kCaptionWidth) / 2, 10, kCaptionWidth, 24);

    LedPlay_ = new shell::Led(this);
    LedPlay_->setObjectName(QStringLiteral("LedPlay"));
    LedPlay_->setColor(QColor(0x00, 0xff, 0x00));
    LedPlay_->setGeometry(playerCaption_->geometry().right() + 6, 14, 16, 16);

    constexpr int kEmblemSide = 30;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("ImageLogo"));
    image->setPixmap(emblem(kEmblemSide));
    image->setScaledContents(true);  // follows the strip when the window is stretched
    image->setGeometry(width - kEmblemSide - 10, (kHeight - kEmblemSide) / 2 + 2, kEmblemSide, kEmblemSide);
}

}  // namespace app
