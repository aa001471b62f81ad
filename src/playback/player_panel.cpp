#include "playback/player_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "shell/accessibility.h"

namespace playback {

namespace {

constexpr char kZeroTimecode[] = "00:00:00:00";
constexpr char kStopStatus[] = "STOP";
constexpr char kShuttleHint[] = " Arrow keys left and Right  moves shuttle bar";
constexpr int kPositionMaximum = 1000;
constexpr int kTimeWidth = 136;

// A caption over a timecode reading; the caption becomes the reading's accessible name.
QLabel* timeReading(const QString& name, const QString& caption, int x, QWidget* parent) {
    auto* title = new QLabel(caption, parent);
    title->setStyleSheet(QStringLiteral("color: #a0a6ae;"));
    title->setGeometry(x, 14, kTimeWidth, 18);
    auto* reading = new QLabel(QString::fromLatin1(kZeroTimecode), parent);
    reading->setObjectName(name);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    font.setBold(true);
    reading->setFont(font);
    reading->setAlignment(Qt::AlignCenter);
    reading->setStyleSheet(QStringLiteral("color: #e6e6e6; background-color: #000000;"));
    reading->setGeometry(x, 34, kTimeWidth, 28);
    title->setBuddy(reading);
    return reading;
}

QPushButton* button(const QString& name, const QString& caption, int x, QWidget* parent) {
    auto* push = new QPushButton(caption, parent);
    push->setObjectName(name);
    QFont font = push->font();
    font.setBold(true);
    push->setFont(font);
    push->setGeometry(x, 72, 90, 32);
    return push;
}

QCheckBox* checkBox(const QString& name, const QString& caption, int x, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(x, 112, 52, 22);
    return box;
}

}  // namespace

PlayerPanel::PlayerPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("GBPlay"));
    resize(kDesignSize);

    TempoAtual_ = timeReading(QStringLiteral("TempoAtual"), QString::fromUtf8("Posição "), 12, this);
    LblDuracao_ = timeReading(QStringLiteral("LblDuracao"), QStringLiteral("Total"), 158, this);
    LblParcial_ = timeReading(QStringLiteral("LblParcial"), QStringLiteral("Parcial"), 304, this);

    LblStatusPlay_ = new QLabel(QString::fromLatin1(kStopStatus), this);
    LblStatusPlay_->setObjectName(QStringLiteral("LblStatusPlay"));
    QFont statusFont = font();
    statusFont.setPixelSize(24);
    statusFont.setBold(true);
    LblStatusPlay_->setFont(statusFont);
    LblStatusPlay_->setStyleSheet(QStringLiteral("color: #808080;"));
    LblStatusPlay_->setAlignment(Qt::AlignCenter);
    LblStatusPlay_->setGeometry(452, 24, 147, 38);

    // Cue marks flank the transport; EXPORT of the cued segment comes last.
    BtCueIn_ = button(QStringLiteral("BtCueIn"), QStringLiteral("iN"), 12, this);
    BtPlay_ = button(QStringLiteral("BtPlay"), QStringLiteral("PLAY"), 110, this);
    BtPausa_ = button(QStringLiteral("BtPausa"), QStringLiteral("PAUSE"), 208, this);
    BtStop_ = button(QStringLiteral("BtStop"), QStringLiteral("STOP"), 306, this);
    btCueOut_ = button(QStringLiteral("btCueOut"), QStringLiteral("OUT"), 404, this);
    BtExportar_ = button(QStringLiteral("BtExportar"), QStringLiteral("EXPORT"), 509, this);
    BtExportar_->setEnabled(false);

    TBPlay_ = new QSlider(Qt::Horizontal, this);
    TBPlay_->setObjectName(QStringLiteral("TBPlay"));
    TBPlay_->setRange(0, kPositionMaximum);
    TBPlay_->setValue(0);
    TBPlay_->setTickPosition(QSlider::NoTicks);
    TBPlay_->setToolTip(QString::fromLatin1(kShuttleHint));
    TBPlay_->setAccessibleName(QString::fromUtf8("Posição do clipe"));
    TBPlay_->setGeometry(12, 110, 466, 26);

    CheckBoxCCPLAY_ = checkBox(QStringLiteral("CheckBoxCCPLAY"), QStringLiteral("CC"), 490, this);
    ChkVUPLAY_ = checkBox(QStringLiteral("ChkVUPLAY"), QStringLiteral("VU"), 548, this);

    shell::applyAccessibleNames(this);
}

}  // namespace playback
