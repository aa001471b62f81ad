#include "capture/rec_settings_group.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "shell/accessibility.h"
#include "shell/radio_group.h"

namespace capture {

namespace {

constexpr char kTitle[] = "Rec Settings";
constexpr char kDelayCaption[] = "Pré REC";
constexpr char kShuttleHint[] = " Arrow keys left and Right  moves shuttle bar";
constexpr char kClockZero[] = "00:00:00";
constexpr int kQualityMinimum = 20;
constexpr int kQualityMaximum = 100;
constexpr int kShuttleMaximum = 1000;

QCheckBox* checkBox(const QString& name, const QString& caption, bool ticked, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(ticked);
    return box;
}

// A caption over a lime-on-black time reading; the caption names the reading for screen readers.
QLabel* timeReading(const QString& name, const QString& caption, int x, int y, QWidget* parent) {
    auto* title = new QLabel(caption, parent);
    title->setGeometry(x, y, 170, 18);
    auto* reading = new QLabel(QString::fromLatin1(kClockZero), parent);
    reading->setObjectName(name);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    font.setBold(true);
    reading->setFont(font);
    reading->setAlignment(Qt::AlignCenter);
    reading->setStyleSheet(QStringLiteral("color: #00ff00; background-color: #000000;"));
    reading->setGeometry(x, y + 20, 110, 26);
    title->setBuddy(reading);
    return reading;
}

}  // namespace

RecSettingsGroup::RecSettingsGroup(QWidget* parent) : QGroupBox(QString::fromLatin1(kTitle), parent) {
    setObjectName(QStringLiteral("GBRec"));
    resize(kDesignSize);

    // The live preview switches, one column on the left.
    CheckBoxAR_ = checkBox(QStringLiteral("CheckBoxAR"), QStringLiteral("AR"), true, this);
    CheckBoxAR_->setGeometry(14, 28, 140, 22);
    CheckBoxDeinterlace_ =
        checkBox(QStringLiteral("CheckBoxDeinterlace"), QStringLiteral("Deinterlace"), false, this);
    CheckBoxDeinterlace_->setGeometry(14, 56, 140, 22);
    checkBoxVideo_ = checkBox(QStringLiteral("checkBoxVideo"), QStringLiteral("Video Preview"), true, this);
    checkBoxVideo_->setGeometry(14, 84, 140, 22);
    checkBoxAudio_ = checkBox(QStringLiteral("checkBoxAudio"), QStringLiteral("Audio Preview"), false, this);
    checkBoxAudio_->setGeometry(14, 112, 140, 22);

    auto* divider = new QFrame(this);
    divider->setStyleSheet(QStringLiteral("background-color: #4a525e;"));
    divider->setGeometry(164, 24, 1, 190);

    // The delay buffer.
    CheckBoxDelay_ = checkBox(QStringLiteral("CheckBoxDelay"), QString::fromUtf8(kDelayCaption), false, this);
    CheckBoxDelay_->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
    QFont delayFont = CheckBoxDelay_->font();
    delayFont.setBold(true);
    CheckBoxDelay_->setFont(delayFont);
    CheckBoxDelay_->setGeometry(182, 30, 100, 24);

    auto* qualityLabel = new QLabel(QStringLiteral("Quality"), this);
    qualityLabel->setGeometry(300, 33, 56, 18);
    numericDelayQuality_ = new QSpinBox(this);
    numericDelayQuality_->setObjectName(QStringLiteral("numericDelayQuality"));
    numericDelayQuality_->setRange(kQualityMinimum, kQualityMaximum);
    numericDelayQuality_->setValue(kQualityMaximum);
    numericDelayQuality_->setGeometry(358, 29, 70, 26);
    qualityLabel->setBuddy(numericDelayQuality_);

    RgDelayPreview_ = new shell::RadioGroup(QStringLiteral("Time Delay Preview"),
                                          {QStringLiteral("Delayed"), QStringLiteral("Real Time")}, 2, this);
    RgDelayPreview_->setObjectName(QStringLiteral("RgDelayPreview"));
    RgDelayPreview_->setItemIndex(0);
    RgDelayPreview_->setGeometry(450, 16, 314, 52);

    trackBarSeek_ = new QSlider(Qt::Horizontal, this);
    trackBarSeek_->setObjectName(QStringLiteral("trackBarSeek"));
    trackBarSeek_->setRange(0, kShuttleMaximum);
    trackBarSeek_->setValue(0);
    trackBarSeek_->setToolTip(QString::fromLatin1(kShuttleHint));
    trackBarSeek_->setAccessibleName(QStringLiteral("Shuttle bar"));
    trackBarSeek_->setGeometry(182, 82, 582, 28);

    TempoAtualRec_ =
        timeReading(QStringLiteral("TempoAtualRec"), QStringLiteral("Delay Buffer"), 182, 130, this);
    LblStartDelay_ =
        timeReading(QStringLiteral("LblStartDelay"), QStringLiteral("Start Delay"), 382, 130, this);
    LbLDelayAtual_ =
        timeReading(QStringLiteral("LbLDelayAtual"), QStringLiteral("Delay Position"), 582, 130, this);

    shell::applyAccessibleNames(this);
}

}  // namespace capture
