#pragma once
// "Player Settings" on the monitor tab: the player picture's switches and the output device
// (on/off, device list, the network output's parameters, and whether the device carries the live
// input or the player). The controls and their design state are in player_settings_group.ui.

#include <QGroupBox>
#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace shell {
class RadioGroup;
}

namespace playback {

namespace Ui {
class PlayerSettingsGroup;
}

class PlayerSettingsGroup : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{776, 228};

    explicit PlayerSettingsGroup(QWidget* parent = nullptr);
    ~PlayerSettingsGroup() override;

    QCheckBox* checkBoxVideoPlay() const;
    QCheckBox* checkBoxAudioPlay() const;
    QCheckBox* CheckBoxARPlay() const;
    QCheckBox* CheckBoxDeinterlacePlay() const;
    QCheckBox* ChKWavePlay() const;
    QCheckBox* checkBoxOutput() const;
    // A choice among the engine's devices, never typed.
    QComboBox* ComboBoxRenderer() const;
    // The parameters of the chosen network output; enabled while one is chosen.
    QPushButton* BtOutputNetwork() const;
    shell::RadioGroup* RGDeviceInput() const;

private:
    std::unique_ptr<Ui::PlayerSettingsGroup> ui_;
};

}  // namespace playback
