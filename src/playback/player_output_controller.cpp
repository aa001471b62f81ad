/*
 * Turns the player group's and the Player Settings group's switches into engine settings. Most
 * boxes set a property on the desk's player preview, the waveform box sets one on the player
 * itself, and the output box starts or closes the desk's renderer. The constructor connects each
 * box's toggled signal, the renderer list's text change and the network button. It then enables
 * that button for the current choice and watches the picture widget for double clicks.
 * checkBoxOutputClick picks the device through chooseDevice, which loads and checks the stored
 * parameters of a network output. The network dialog is held through a guarded pointer, and once
 * accepted it reapplies its values to a running output on the same device.
 */
#include "playback/player_output_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <exception>

#include "app/desk.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/renderer.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "playback/network_output_dialog.h"
#include "playback/network_output_settings.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"
#include "shell/dialogs.h"
#include "shell/radio_group.h"

namespace playback {

namespace {

// Any other index of the source group, including none chosen, starts the output on the live source
// instead of the player.
constexpr int kSourcePlayOut = 1;  // "PlayOut" in "Device Output"; 0 is "Input"

// The engine's switch properties take the flag as text: "1" when ticked, "0" when not.
QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// The preview's address is taken once from the desk, so every later handler acts on that same
// preview.
PlayerOutputController::PlayerOutputController(app::Desk& desk, PlayerPanel* panel,
                                               PlayerSettingsGroup* settings, QWidget* panelPreviewPlay,
                                               QObject* parent)
    : QObject(parent),
      desk_(desk),
      panel_(panel),
      settings_(settings),
      panelPreviewPlay_(panelPreviewPlay),
      m_pPreviewPlay(&desk.previewPlay()) {
    // toggled, not clicked: a box set by the program acts as the operator's click would.
    connect(panel_->ChkVUPLAY(), &QCheckBox::toggled, this, &PlayerOutputController::ChkVUPLAYClick);
    connect(panel_->CheckBoxCCPLAY(), &QCheckBox::toggled, this,
            &PlayerOutputController::CheckBoxCCPLAYClick);
    connect(settings_->CheckBoxARPlay(), &QCheckBox::toggled, this,
            &PlayerOutputController::CheckBoxARPlayClick);
    connect(settings_->CheckBoxDeinterlacePlay(), &QCheckBox::toggled, this,
            &PlayerOutputController::CheckBoxDeinterlacePlayClick);
    connect(settings_->ChKWavePlay(), &QCheckBox::toggled, this, &PlayerOutputController::ChKWavePlayClick);
    connect(settings_->checkBoxVideoPlay(), &QCheckBox::toggled, this,
            &PlayerOutputController::checkBoxVideoPlayClick);
    // The audio box shares the video handler, which reads both boxes, so either toggle sends the
    // pair together.
    connect(settings_->checkBoxAudioPlay(), &QCheckBox::toggled, this,
            &PlayerOutputController::checkBoxVideoPlayClick);
    connect(settings_->checkBoxOutput(), &QCheckBox::toggled, this,
            &PlayerOutputController::checkBoxOutputClick);
    connect(settings_->RGDeviceInput(), &shell::RadioGroup::itemIndexChanged, this,
            &PlayerOutputController::RGDeviceInputClick);
    connect(settings_->BtOutputNetwork(), &QPushButton::clicked, this,
            &PlayerOutputController::BtOutputNetworkClick);
    // Every new choice in the list re-runs showNetworkButton, so the button follows the list.
    connect(settings_->ComboBoxRenderer(), &QComboBox::currentTextChanged, this,
            &PlayerOutputController::showNetworkButton);
    // Run once here because the list can already hold a choice before any change signal fires.
    showNetworkButton();
    // The picture widget is optional; without it, no double click reaches full screen.
    if (panelPreviewPlay_ != nullptr) panelPreviewPlay_->installEventFilter(this);
}

PlayerOutputController::~PlayerOutputController() {
    // A caption display still attached because "CC" is ticked is taken off the preview when the
    // controller goes.
    if (m_objClosedCaptionsPLAY) m_pPreviewPlay->removePlugin(m_objClosedCaptionsPLAY.get());
}

void PlayerOutputController::ChkVUPLAYClick() {
    // The overlay and its channel display switch on or off together; position and colour are sent
    // again on every toggle.
    const QString flag = flagText(panel_->ChkVUPLAY()->isChecked());
    m_pPreviewPlay->setProperty(engine::kPropOverlayRms, flag);
    m_pPreviewPlay->setProperty(engine::kPropOverlayRmsChannels, flag);
    m_pPreviewPlay->setProperty(engine::kPropOverlayRmsPosition, QStringLiteral("0.01"));
    m_pPreviewPlay->setProperty(engine::kPropOverlayRmsColor, QStringLiteral("blue"));
}

void PlayerOutputController::CheckBoxCCPLAYClick() {
    if (panel_->CheckBoxCCPLAY()->isChecked()) {
        // Made only when none is held; unticking releases it, so the first tick after an untick
        // builds a fresh display.
        if (!m_objClosedCaptionsPLAY)
            m_objClosedCaptionsPLAY = std::make_shared<engine::ClosedCaptionDisplay>();
        m_objClosedCaptionsPLAY->setProperty(engine::kPropCaptionBackground, QStringLiteral("black"));
        m_objClosedCaptionsPLAY->setProperty(engine::kPropShowSubtitles, QStringLiteral("true"));
        m_pPreviewPlay->addPlugin(m_objClosedCaptionsPLAY, 0);
    } else if (m_objClosedCaptionsPLAY) {
        // Taken off the preview first, then released; an untick with no display held does nothing.
        m_pPreviewPlay->removePlugin(m_objClosedCaptionsPLAY.get());
        m_objClosedCaptionsPLAY.reset();
    }
}

void PlayerOutputController::CheckBoxARPlayClick() {
    m_pPreviewPlay->setProperty(engine::kPropMaintainAr, settings_->CheckBoxARPlay()->isChecked()
                                                             ? QStringLiteral("letter-box")
                                                             : QStringLiteral("none"));
}

void PlayerOutputController::CheckBoxDeinterlacePlayClick() {
    m_pPreviewPlay->setProperty(engine::kPropDeinterlace,
                                flagText(settings_->CheckBoxDeinterlacePlay()->isChecked()));
}

void PlayerOutputController::ChKWavePlayClick() {
    // On the player itself: the waveform is part of the picture it delivers.
    desk_.player().setProperty(engine::kPropOverlayWaveform, flagText(settings_->ChKWavePlay()->isChecked()));
}

void PlayerOutputController::checkBoxVideoPlayClick() {
    // The empty first argument is followed by the audio flag and then the video flag, so each call
    // carries both boxes' states whichever one changed.
    m_pPreviewPlay->enable(QString(), settings_->checkBoxAudioPlay()->isChecked(),
                           settings_->checkBoxVideoPlay()->isChecked());
}

void PlayerOutputController::panelPreviewPlayDblClick() { m_pPreviewPlay->setFullScreen(QString(), true, 0); }

void PlayerOutputController::checkBoxOutputClick() {
    QCheckBox* box = settings_->checkBoxOutput();
    engine::Renderer& renderer = desk_.renderer();
    // Unticking, which is also the first half of a source change, only closes the renderer.
    if (!box->isChecked()) {
        renderer.close();
        return;
    }
    try {
        // Rate control is set again on every tick, before the device is chosen and the output
        // started.
        renderer.setProperty(engine::kPropRateControl, QStringLiteral("true"));
        QComboBox* list = settings_->ComboBoxRenderer();
        // An empty list is thrown like an engine refusal, so it gets the same warning and disabled
        // box.
        if (list->currentIndex() < 0) throw engine::Error("There is no output device in the list to choose.");
        chooseDevice(list->currentText());
        // Index 1 of the source group sends the player to the device; every other index sends the
        // live source.
        if (settings_->RGDeviceInput()->itemIndex() == kSourcePlayOut)
            renderer.start(&desk_.player());
        else
            renderer.start(&desk_.liveSource());
    } catch (const std::exception& error) {
        // Any std::exception from the property, the device choice or the start lands here; the
        // message is kOutputFailed followed by the engine's text.
        shell::mostraAviso(settings_, QString::fromUtf8(kOutputFailed) + QString::fromUtf8(error.what()));
        // Ticked but disabled: only a new choice of source tries again.
        box->setEnabled(false);
    }
}

void PlayerOutputController::RGDeviceInputClick() {
    QCheckBox* box = settings_->checkBoxOutput();
    // Unticking and then ticking fires toggled twice: the first closes the renderer, the second
    // starts it on the new source. An unticked box gets only the second signal, so the output
    // starts. setChecked works while a failed start keeps the box disabled, so a new source tries
    // again.
    box->setChecked(false);
    box->setChecked(true);
}

// The guarded pointer turns empty once the dialog deletes itself on close.
NetworkOutputDialog* PlayerOutputController::networkOutputDialog() const { return networkDialog_.data(); }

void PlayerOutputController::showNetworkButton() {
    // The button is enabled only while the list's current text names a network output.
    settings_->BtOutputNetwork()->setEnabled(
        NetworkOutputSettings::isNetworkDevice(settings_->ComboBoxRenderer()->currentText()));
}

void PlayerOutputController::chooseDevice(const QString& name) {
    engine::Renderer& renderer = desk_.renderer();
    // Every device, network or not, is chosen under the renderer's device type.
    const QString type = QString::fromLatin1(engine::kDeviceRenderer);
    // Passed by address to the name check, whose protocol then selects which stored values are
    // loaded.
    NetworkOutputSettings::Protocol protocol = NetworkOutputSettings::Protocol::Udp;
    if (!NetworkOutputSettings::isNetworkDevice(name, &protocol)) {
        // A device that is not a network output gets an empty parameter text and no passphrase.
        renderer.selectDevice(type, name, QString());
        return;
    }
    // Stored values may have been damaged by hand since they were stored: checked again here.
    const NetworkOutputSettings values = NetworkOutputSettings::load(protocol);
    // A problem text refuses the choice by throwing; both callers turn that into the output
    // warning.
    if (const QString problem = values.problem(); !problem.isEmpty()) throw engine::Error(problem);
    renderer.selectDevice(type, name, values.parameters(), values.passphrase);
}

void PlayerOutputController::BtOutputNetworkClick() {
    const QString name = settings_->ComboBoxRenderer()->currentText();
    NetworkOutputSettings::Protocol protocol = NetworkOutputSettings::Protocol::Udp;
    // Only one dialog at a time: a click while one is open, or while the choice is not a network
    // output, does nothing.
    if (networkDialog_ || !NetworkOutputSettings::isNetworkDevice(name, &protocol)) return;
    QString problem;
    // Here load reports an unusable passphrase file through problem instead of throwing, so the
    // dialog still opens.
    const NetworkOutputSettings values = NetworkOutputSettings::load(protocol, &problem);
    // A passphrase file that cannot be used: said, and the passphrase typed again in the dialog.
    if (!problem.isEmpty()) shell::mostraAviso(settings_, problem);
    // Parented to the settings group and deleted on close, so networkDialog_ empties once the
    // dialog is gone.
    networkDialog_ = new NetworkOutputDialog(values, name, settings_);
    networkDialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The name is captured when the dialog opens, so changing the list afterwards does not change
    // which device the accepted values are compared with.
    connect(networkDialog_, &QDialog::accepted, this, [this, name] { networkOutputStored(name); });
    // open() returns at once; the window-modal dialog reports back only through accepted.
    networkDialog_->open();
}

void PlayerOutputController::networkOutputStored(const QString& name) {
    engine::Renderer& renderer = desk_.renderer();
    // Nothing is done unless the renderer runs on the very device just edited; otherwise the
    // values wait for the next start.
    if (renderer.state() != engine::kStateRunning ||
        renderer.currentDevice(QString::fromLatin1(engine::kDeviceRenderer)).name != name)
        return;
    // The running output moves to the new parameters at once.
    try {
        chooseDevice(name);
    } catch (const std::exception& error) {
        // A refusal here only warns; the output box is neither unticked nor disabled.
        shell::mostraAviso(settings_, QString::fromUtf8(kOutputFailed) + QString::fromUtf8(error.what()));
    }
}

bool PlayerOutputController::eventFilter(QObject* watched, QEvent* event) {
    // The double click is consumed; every other event of the picture passes on unchanged.
    if (watched == panelPreviewPlay_ && event->type() == QEvent::MouseButtonDblClick) {
        panelPreviewPlayDblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace playback
