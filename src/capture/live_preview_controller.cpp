/*
 * Turns the live-picture check boxes into settings on the desk's live preview. Each box's toggled
 * signal runs its handler, which reads the box and then sets preview properties, adds or removes
 * the caption plugin, or enables audio and video. The caption display is created when none is
 * held, kept by shared pointer, and removed from the preview on untick and in the destructor. An
 * event filter on the preview panel turns a double click into full screen.
 */
#include "capture/live_preview_controller.h"

#include <QCheckBox>
#include <QEvent>

#include "app/desk.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/consumers/preview.h"
#include "shell/settings_store.h"

namespace capture {

// Both overlay flags follow `on`; the position and colour are sent every time, whether on or off.
void applyLevelOverlay(engine::Preview* preview, bool on) {
    const QString flag = on ? QStringLiteral("1") : QStringLiteral("0");
    preview->setProperty(engine::kPropOverlayRms, flag);
    preview->setProperty(engine::kPropOverlayRmsChannels, flag);
    preview->setProperty(engine::kPropOverlayRmsPosition, QStringLiteral("0.01"));
    preview->setProperty(engine::kPropOverlayRmsColor, QStringLiteral("blue"));
}

LivePreviewController::LivePreviewController(app::Desk& desk, const Controls& controls, QObject* parent)
    : QObject(parent), c_(controls), m_pPreviewRec(&desk.previewRec()) {
    // toggled, not clicked: a box set by the program acts as the operator's click would.
    connect(c_.ChkVUREC, &QCheckBox::toggled, this, &LivePreviewController::ChkVURECClick);
    connect(c_.CheckBoxCC, &QCheckBox::toggled, this, &LivePreviewController::CheckBoxCCClick);
    connect(c_.CheckBoxAR, &QCheckBox::toggled, this, &LivePreviewController::CheckBoxARClick);
    connect(c_.CheckBoxDeinterlace, &QCheckBox::toggled, this,
            &LivePreviewController::CheckBoxDeinterlaceClick);
    connect(c_.checkBoxVideo, &QCheckBox::toggled, this, &LivePreviewController::checkBoxVideoClick);
    // Audio and video share one handler: enable takes both states together, so either box resends
    // both.
    connect(c_.checkBoxAudio, &QCheckBox::toggled, this, &LivePreviewController::checkBoxVideoClick);
    c_.panelPreviewRec->installEventFilter(this);
}

LivePreviewController::~LivePreviewController() {
    // Only a display still held is removed; an untick has already removed and reset it.
    if (m_objClosedCaptionsREC) m_pPreviewRec->removePlugin(m_objClosedCaptionsREC.get());
}

void LivePreviewController::ChkVURECClick() { applyLevelOverlay(m_pPreviewRec, c_.ChkVUREC->isChecked()); }

void LivePreviewController::CheckBoxCCClick() {
    if (c_.CheckBoxCC->isChecked()) {
        // Created only when none is held, so a repeated tick keeps the same display.
        if (!m_objClosedCaptionsREC)
            m_objClosedCaptionsREC = std::make_shared<engine::ClosedCaptionDisplay>();
        m_objClosedCaptionsREC->setProperty(engine::kPropCaptionBackground, QStringLiteral("black"));
        m_objClosedCaptionsREC->setProperty(engine::kPropShowSubtitles, QStringLiteral("true"));
        m_pPreviewRec->addPlugin(m_objClosedCaptionsREC, 0);
    } else if (m_objClosedCaptionsREC) {
        m_pPreviewRec->removePlugin(m_objClosedCaptionsREC.get());
        // Reset after removal, so the next tick builds a fresh display and closedCaptions()
        // returns null meanwhile.
        m_objClosedCaptionsREC.reset();
    }
}

void LivePreviewController::CheckBoxARClick() {
    m_pPreviewRec->setProperty(engine::kPropMaintainAr, c_.CheckBoxAR->isChecked()
                                                            ? QStringLiteral("letter-box")
                                                            : QStringLiteral("none"));
}

void LivePreviewController::CheckBoxDeinterlaceClick() {
    m_pPreviewRec->setProperty(engine::kPropDeinterlace, c_.CheckBoxDeinterlace->isChecked()
                                                             ? QStringLiteral("1")
                                                             : QStringLiteral("0"));
}

void LivePreviewController::checkBoxVideoClick() {
    m_pPreviewRec->enable(QString(), c_.checkBoxAudio->isChecked(), c_.checkBoxVideo->isChecked());
    // While settings are restored the preview still follows the boxes; only the storing is
    // skipped.
    if (!storing_) return;
    using namespace shell::settings;
    shell::acessaRegistro(kWrite, kPreviewAudioIngest, c_.checkBoxAudio->isChecked() ? "1" : "0");
    // A missing player box counts as unticked and stores 0.
    const bool player = c_.checkBoxAudioPlay != nullptr && c_.checkBoxAudioPlay->isChecked();
    shell::acessaRegistro(kWrite, kPreviewAudioPlayer, player ? "1" : "0");
}

void LivePreviewController::panelPreviewRecDblClick() { m_pPreviewRec->setFullScreen(QString(), true, 0); }

bool LivePreviewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.panelPreviewRec && event->type() == QEvent::MouseButtonDblClick) {
        panelPreviewRecDblClick();
        // Consumed: the panel itself does not get the double click.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace capture
