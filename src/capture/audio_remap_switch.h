#pragma once
// The recording group's "Audio Remap" box: ticked, the live source's sound follows the desk's audio
// map (mapaAudio); unticked, it is not remapped. The box's state is not stored: the main window sets
// it from the stored mode, which runs the handler when the state changes. Owned by the main window;
// user-interface thread.

#include <QObject>

class QCheckBox;

namespace app {
class Desk;
}

namespace capture {

class AudioRemapSwitch : public QObject {
    Q_OBJECT
public:
    // Nothing is owned; the desk and the box must outlive the switch.
    AudioRemapSwitch(app::Desk& desk, QCheckBox* CHKAudioRemap, QObject* parent = nullptr);

    void CHKAudioRemapClick();

private:
    app::Desk& desk_;
    QCheckBox* CHKAudioRemap_;
};

}  // namespace capture
