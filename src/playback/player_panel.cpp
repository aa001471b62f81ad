/*
 * Builds the player group from its designer form and hands its controls out to the controllers
 * that act on them. The constructor sets up the form, applies the shared form fonts, marks the
 * status label as a reading and then names the controls for accessibility. Each accessor returns
 * the form's widget.
 */
#include "playback/player_panel.h"

#include "shell/accessibility.h"
#include "shell/form_fonts.h"
#include "ui_player_panel.h"

namespace playback {

// The form object is owned here and lives as long as the group, so the returned widgets stay
// reachable for the group's whole life.
PlayerPanel::PlayerPanel(QWidget* parent) : QGroupBox(parent), ui_(std::make_unique<Ui::PlayerPanel>()) {
    ui_->setupUi(this);
    shell::applyFormFonts(this);
    // The status text shows a value; captioned values become readings by their captions.
    shell::markReading(ui_->LblStatusPlay);
    shell::applyAccessibleNames(this);
}

PlayerPanel::~PlayerPanel() = default;

QLabel* PlayerPanel::TempoAtual() const { return ui_->TempoAtual; }
QLabel* PlayerPanel::LblDuracao() const { return ui_->LblDuracao; }
QLabel* PlayerPanel::LblParcial() const { return ui_->LblParcial; }
QLabel* PlayerPanel::LblStatusPlay() const { return ui_->LblStatusPlay; }
QPushButton* PlayerPanel::BtCueIn() const { return ui_->BtCueIn; }
QPushButton* PlayerPanel::BtPlay() const { return ui_->BtPlay; }
QPushButton* PlayerPanel::BtPausa() const { return ui_->BtPausa; }
QPushButton* PlayerPanel::BtStop() const { return ui_->BtStop; }
QPushButton* PlayerPanel::btCueOut() const { return ui_->btCueOut; }
QPushButton* PlayerPanel::BtExportar() const { return ui_->BtExportar; }
QSlider* PlayerPanel::TBPlay() const { return ui_->TBPlay; }
QCheckBox* PlayerPanel::CheckBoxCCPLAY() const { return ui_->CheckBoxCCPLAY; }
QCheckBox* PlayerPanel::ChkVUPLAY() const { return ui_->ChkVUPLAY; }

}  // namespace playback
