/*
 * Builds the Rec Settings group box from its designer form and hands its widgets to callers. The
 * constructor lays the form into this box, then applies the form fonts and accessible names. The
 * accessors only return the form's widgets, which belong to this box through the form; callers use
 * them but must not delete them.
 */
#include "capture/rec_settings_group.h"

#include "shell/accessibility.h"
#include "shell/form_fonts.h"
#include "ui_rec_settings_group.h"

namespace capture {

RecSettingsGroup::RecSettingsGroup(QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::RecSettingsGroup>()) {
    // Must come first, since the font and name passes work on widgets that exist only once the
    // form is laid out.
    ui_->setupUi(this);
    shell::applyFormFonts(this);
    shell::applyAccessibleNames(this);
}

// Defined here, where Ui::RecSettingsGroup is a complete type, because unique_ptr needs that to
// delete it.
RecSettingsGroup::~RecSettingsGroup() = default;

QCheckBox* RecSettingsGroup::CheckBoxAR() const { return ui_->CheckBoxAR; }
QCheckBox* RecSettingsGroup::CheckBoxDeinterlace() const { return ui_->CheckBoxDeinterlace; }
QCheckBox* RecSettingsGroup::checkBoxVideo() const { return ui_->checkBoxVideo; }
QCheckBox* RecSettingsGroup::checkBoxAudio() const { return ui_->checkBoxAudio; }
QCheckBox* RecSettingsGroup::CheckBoxDelay() const { return ui_->CheckBoxDelay; }
QSpinBox* RecSettingsGroup::numericDelayQuality() const { return ui_->numericDelayQuality; }
QSlider* RecSettingsGroup::trackBarSeek() const { return ui_->trackBarSeek; }
shell::RadioGroup* RecSettingsGroup::RgDelayPreview() const { return ui_->RgDelayPreview; }
QLabel* RecSettingsGroup::TempoAtualRec() const { return ui_->TempoAtualRec; }
QLabel* RecSettingsGroup::LblStartDelay() const { return ui_->LblStartDelay; }
QLabel* RecSettingsGroup::LbLDelayAtual() const { return ui_->LbLDelayAtual; }

}  // namespace capture
