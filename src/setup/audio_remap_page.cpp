/*
 * Keeps sixteen channel boxes and a mode choice in step with the stored settings. loadAudioMap
 * reads each box's text and the mode. The save handler writes each box's text, then the map text
 * derived from all boxes, then the mode. Mute and reset first set every box, then run that same
 * save, so all three buttons store through one path. audioMapText builds the map by shifting each
 * one-based box number down by one.
 */
#include "setup/audio_remap_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "shell/accessibility.h"
#include "shell/radio_group.h"
#include "shell/settings_store.h"
#include "ui_audio_remap_page.h"

namespace setup {

namespace {

constexpr int kModeDisabled = 0;

QString latin1(const char* text) { return QString::fromLatin1(text); }

// Each box has a setting of its own: the map setting's name with the channel number appended, so
// box 3 stores under that name followed by "3".
QString boxSetting(int k) { return latin1(shell::settings::kAudioMap) + QString::number(k); }

QString readSetting(const QString& name, const QString& fallback) {
    return shell::acessaRegistro(latin1(shell::settings::kRead), name, fallback);
}

void writeSetting(const QString& name, const QString& value) {
    shell::acessaRegistro(latin1(shell::settings::kWrite), name, value);
}

}  // namespace

AudioRemapPage::AudioRemapPage(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::AudioRemapPage>()) {
    ui_->setupUi(this);
    // Digits only: a channel number, or 0 for silence.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int k = 1; k <= kAudioMapChannels; ++k) {
        boxes_[k - 1] = findChild<QLineEdit*>(QStringLiteral("EdCH%1").arg(k));
        boxes_[k - 1]->setValidator(digits);
    }
    connect(ui_->BtSalvarAudioMap, &QPushButton::clicked, this, &AudioRemapPage::BtSalvarAudioMapClick);
    connect(ui_->BtMuteAll, &QPushButton::clicked, this, &AudioRemapPage::BtMuteAllClick);
    connect(ui_->BtAudioReset, &QPushButton::clicked, this, &AudioRemapPage::BtAudioResetClick);
    shell::applyAccessibleNames(this);
}

AudioRemapPage::~AudioRemapPage() = default;

QLineEdit* AudioRemapPage::EdCH(int k) const {
    return k >= 1 && k <= kAudioMapChannels ? boxes_[k - 1] : nullptr;
}
shell::RadioGroup* AudioRemapPage::RGAudioRemap() const { return ui_->RGAudioRemap; }
QPushButton* AudioRemapPage::BtMuteAll() const { return ui_->BtMuteAll; }
QPushButton* AudioRemapPage::BtAudioReset() const { return ui_->BtAudioReset; }
QPushButton* AudioRemapPage::BtSalvarAudioMap() const { return ui_->BtSalvarAudioMap; }

QString AudioRemapPage::audioMapText(const QStringList& boxes) {
    QStringList items;
    for (const QString& text : boxes) {
        bool ok = false;
        // Only base 10 is accepted. An empty box fails here, because the digits-only validator
        // lets an empty text through. Example: "1" becomes 0 in the map and "0" becomes -1.
        const int channel = text.toInt(&ok, 10);
        if (!ok)
            throw shell::ConversionError(
                QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
        // The number is widened to 64 bits before the subtraction, so even the smallest int
        // converts to its value minus one without overflow.
        items << QString::number(static_cast<qint64>(channel) - 1);
    }
    return items.join(QLatin1Char(','));
}

void AudioRemapPage::loadAudioMap() {
    for (int k = 1; k <= kAudioMapChannels; ++k)
        boxes_[k - 1]->setText(readSetting(boxSetting(k), QString::number(k)));
    const int mode =
        shell::settingIndex(readSetting(latin1(shell::settings::kAudioRemapMode), QStringLiteral("0")));
    ui_->RGAudioRemap->setItemIndex(mode);
}

void AudioRemapPage::BtSalvarAudioMapClick() {
    QStringList texts;
    for (int k = 1; k <= kAudioMapChannels; ++k) {
        texts << boxes_[k - 1]->text();
        // Every box text is written before any is checked, so even a save that throws keeps all
        // the typed texts.
        writeSetting(boxSetting(k), texts.last());
    }
    // A box that is not a number stops the save here: the map and the mode keep their stored texts.
    const QString map = audioMapText(texts);
    writeSetting(latin1(shell::settings::kAudioMap), map);
    writeSetting(latin1(shell::settings::kAudioRemapMode), QString::number(ui_->RGAudioRemap->itemIndex()));
}

void AudioRemapPage::BtMuteAllClick() {
    for (QLineEdit* box : boxes_) box->setText(QStringLiteral("0"));
    // Every box now reads "0", which audioMapText turns into sixteen -1 entries.
    BtSalvarAudioMapClick();
}

void AudioRemapPage::BtAudioResetClick() {
    for (int k = 1; k <= kAudioMapChannels; ++k) boxes_[k - 1]->setText(QString::number(k));
    // The identity texts and the disabled mode are restored, then stored exactly as a save click
    // stores them.
    ui_->RGAudioRemap->setItemIndex(kModeDisabled);
    BtSalvarAudioMapClick();
}

}  // namespace setup
