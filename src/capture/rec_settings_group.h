#pragma once
// "Rec Settings" on the monitor tab: the live preview switches and the time-delay buffer's
// controls (switch, quality, shuttle bar, preview choice and its three time readings). The
// controls and their design state are in rec_settings_group.ui.

#include <QGroupBox>
#include <memory>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace shell {
class RadioGroup;
}

namespace capture {

namespace Ui {
class RecSettingsGroup;
}

class RecSettingsGroup : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{780, 228};

    explicit RecSettingsGroup(QWidget* parent = nullptr);
    ~RecSettingsGroup() override;

    QCheckBox* CheckBoxAR() const;
    QCheckBox* CheckBoxDeinterlace() const;
    QCheckBox* checkBoxVideo() const;
    QCheckBox* checkBoxAudio() const;
    QCheckBox* CheckBoxDelay() const;
    QSpinBox* numericDelayQuality() const;
    QSlider* trackBarSeek() const;
    shell::RadioGroup* RgDelayPreview() const;
    QLabel* TempoAtualRec() const;
    QLabel* LblStartDelay() const;
    QLabel* LbLDelayAtual() const;

private:
    std::unique_ptr<Ui::RecSettingsGroup> ui_;
};

}  // namespace capture
