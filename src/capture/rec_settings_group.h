#pragma once
// "Rec Settings" on the monitor tab: the live preview switches and the time-delay buffer's
// controls (switch, quality, shuttle bar, preview choice and its three time readings).

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace shell {
class RadioGroup;
}

namespace capture {

class RecSettingsGroup : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{780, 228};

    explicit RecSettingsGroup(QWidget* parent = nullptr);

    QCheckBox* CheckBoxAR() const { return CheckBoxAR_; }
    QCheckBox* CheckBoxDeinterlace() const { return CheckBoxDeinterlace_; }
    QCheckBox* checkBoxVideo() const { return checkBoxVideo_; }
    QCheckBox* checkBoxAudio() const { return checkBoxAudio_; }
    QCheckBox* CheckBoxDelay() const { return CheckBoxDelay_; }
    QSpinBox* numericDelayQuality() const { return numericDelayQuality_; }
    QSlider* trackBarSeek() const { return trackBarSeek_; }
    shell::RadioGroup* RgDelayPreview() const { return RgDelayPreview_; }
    QLabel* TempoAtualRec() const { return TempoAtualRec_; }
    QLabel* LblStartDelay() const { return LblStartDelay_; }
    QLabel* LbLDelayAtual() const { return LbLDelayAtual_; }

private:
    QCheckBox* CheckBoxAR_ = nullptr;
    QCheckBox* CheckBoxDeinterlace_ = nullptr;
    QCheckBox* checkBoxVideo_ = nullptr;
    QCheckBox* checkBoxAudio_ = nullptr;
    QCheckBox* CheckBoxDelay_ = nullptr;
    QSpinBox* numericDelayQuality_ = nullptr;
    QSlider* trackBarSeek_ = nullptr;
    shell::RadioGroup* RgDelayPreview_ = nullptr;
    QLabel* TempoAtualRec_ = nullptr;
    QLabel* LblStartDelay_ = nullptr;
    QLabel* LbLDelayAtual_ = nullptr;
};

}  // namespace capture
