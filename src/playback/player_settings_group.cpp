/*
 * Builds the Player Settings group from its designer form, names its controls for accessibility
 * and hands its checkboxes, renderer list, network button and source group to the output
 * controller, which connects their signals.
 */
#include "playback/player_settings_group.h"

#include "shell/accessibility.h"
#include "ui_player_settings_group.h"

namespace playback {

PlayerSettingsGroup::PlayerSettingsGroup(QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::PlayerSettingsGroup>()) {
    ui_->setupUi(this);
    // Run after setupUi, once every control of the form exists.
    shell::applyAccessibleNames(this);
}

PlayerSettingsGroup::~PlayerSettingsGroup() = default;

QCheckBox* PlayerSettingsGroup::checkBoxVideoPlay() const { return ui_->checkBoxVideoPlay; }
QCheckBox* PlayerSettingsGroup::checkBoxAudioPlay() const { return ui_->checkBoxAudioPlay; }
QCheckBox* PlayerSettingsGroup::CheckBoxARPlay() const { return ui_->CheckBoxARPlay; }
QCheckBox* PlayerSettingsGroup::CheckBoxDeinterlacePlay() const { return ui_->CheckBoxDeinterlacePlay; }
QCheckBox* PlayerSettingsGroup::ChKWavePlay() const { return ui_->ChKWavePlay; }
QCheckBox* PlayerSettingsGroup::checkBoxOutput() const { return ui_->checkBoxOutput; }
QComboBox* PlayerSettingsGroup::ComboBoxRenderer() const { return ui_->ComboBoxRenderer; }
QPushButton* PlayerSettingsGroup::BtOutputNetwork() const { return ui_->BtOutputNetwork; }
shell::RadioGroup* PlayerSettingsGroup::RGDeviceInput() const { return ui_->RGDeviceInput; }

}  // namespace playback
