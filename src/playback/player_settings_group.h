#pragma once
// "Player Settings" on the monitor tab: the player picture's switches and the output device
// (on/off, device list, and whether the device carries the live input or the player).

#include <QGroupBox>

class QCheckBox;
class QComboBox;

namespace shell {
class RadioGroup;
}

namespace playback {

class PlayerSettingsGroup : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{776, 228};

    explicit PlayerSettingsGroup(QWidget* parent = nullptr);

    QCheckBox* checkBoxVideoPlay() const { return checkBoxVideoPlay_; }
    QCheckBox* checkBoxAudioPlay() const { return checkBoxAudioPlay_; }
    QCheckBox* CheckBoxARPlay() const { return CheckBoxARPlay_; }
    QCheckBox* CheckBoxDeinterlacePlay() const { return CheckBoxDeinterlacePlay_; }
    QCheckBox* ChKWavePlay() const { return ChKWavePlay_; }
    QCheckBox* checkBoxOutput() const { return checkBoxOutput_; }
    QComboBox* ComboBoxRenderer() const { return ComboBoxRenderer_; }
    shell::RadioGroup* RGDeviceInput() const { return RGDeviceInput_; }

private:
    QCheckBox* checkBoxVideoPlay_ = nullptr;
    QCheckBox* checkBoxAudioPlay_ = nullptr;
    QCheckBox* CheckBoxARPlay_ = nullptr;
    QCheckBox* CheckBoxDeinterlacePlay_ = nullptr;
    QCheckBox* ChKWavePlay_ = nullptr;
    QCheckBox* checkBoxOutput_ = nullptr;
    QComboBox* ComboBoxRenderer_ = nullptr;
    shell::RadioGroup* RGDeviceInput_ = nullptr;
};

}  // namespace playback
