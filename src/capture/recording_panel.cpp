/*
 * Builds the recording group box from its designer form and hands its widgets to the recording
 * controller. The widgets include the code edit, REC and STOP, the status text, the clock LCD, the
 * ingest time and the caption, VU and audio-remap switches. The constructor lays out the form and
 * applies fonts. It marks the clock and status as readings, puts a zero time in the LCD, and sets
 * accessible names last.
 */
#include "capture/recording_panel.h"

#include "shell/accessibility.h"
#include "shell/form_fonts.h"
#include "ui_recording_panel.h"

namespace capture {

namespace {

// The clock's text until a time is shown in it.
constexpr char kClockZero[] = "00:00:00";

}  // namespace

RecordingPanel::RecordingPanel(QWidget* parent)
    : QGroupBox(parent), ui_(std::make_unique<Ui::RecordingPanel>()) {
    // Must come first, since every later step works on the form's widgets.
    ui_->setupUi(this);
    shell::applyFormFonts(this);
    // The clock and the status text show values; captioned values become readings by their captions.
    shell::markReading(ui_->horatual);
    shell::markReading(ui_->LblStatusRec);
    // An LCD's text is no property a form can hold.
    shell::showReading(ui_->horatual, QString::fromLatin1(kClockZero));
    shell::applyAccessibleNames(this);
}

// Defined here, where Ui::RecordingPanel is a complete type, because unique_ptr needs that to
// delete it.
RecordingPanel::~RecordingPanel() = default;

QLabel* RecordingPanel::Label1() const { return ui_->Label1; }
QLineEdit* RecordingPanel::EdCodigo() const { return ui_->EdCodigo; }
QPushButton* RecordingPanel::BtRec() const { return ui_->BtRec; }
QPushButton* RecordingPanel::BtStopRec() const { return ui_->BtStopRec; }
QLabel* RecordingPanel::LblStatusRec() const { return ui_->LblStatusRec; }
QLCDNumber* RecordingPanel::horatual() const { return ui_->horatual; }
QLabel* RecordingPanel::Label9() const { return ui_->Label9; }
QLabel* RecordingPanel::LabelTempoIngest() const { return ui_->LabelTempoIngest; }
QCheckBox* RecordingPanel::CheckBoxCC() const { return ui_->CheckBoxCC; }
QCheckBox* RecordingPanel::ChkVUREC() const { return ui_->ChkVUREC; }
QCheckBox* RecordingPanel::CHKAudioRemap() const { return ui_->CHKAudioRemap; }

}  // namespace capture
