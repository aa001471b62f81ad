#include "capture/audio_remap_switch.h"

#include <QCheckBox>

#include "app/desk.h"
#include "engine/sources/live_source.h"

namespace capture {

AudioRemapSwitch::AudioRemapSwitch(app::Desk& desk, QCheckBox* CHKAudioRemap, QObject* parent)
    : QObject(parent), desk_(desk), CHKAudioRemap_(CHKAudioRemap) {
    // toggled, not clicked: the settings load sets the box and expects the click's effect.
    connect(CHKAudioRemap_, &QCheckBox::toggled, this, &AudioRemapSwitch::CHKAudioRemapClick);
}

void AudioRemapSwitch::CHKAudioRemapClick() {
    if (!desk_.hasEngineObjects()) return;
    // The engine's answer is not checked: a map it refuses leaves the sound as it was.
    desk_.liveSource().setProperty(QString::fromLatin1(engine::kPropAudioChannels),
                                   CHKAudioRemap_->isChecked() ? desk_.mapaAudio() : QString());
}

}  // namespace capture
