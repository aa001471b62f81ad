#pragma once
// What the benchmarks set up the way the main window does: the built-in test sources at the house
// format, and a panel the size of the window's preview panels.

#include <QWidget>

#include "engine/core/formats.h"
#include "engine/sources/live_source.h"

namespace bench {

// The built-in test pattern (1080i 29.97) and tone (48 kHz, 16-bit stereo).
inline void useTestSources(engine::LiveSource& source) {
    source.selectDevice(engine::kDeviceVideo, "Test pattern");
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    source.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    source.setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(engine::kAudio48k16Stereo));
}

// A shown widget of 611 x 351, the size of the recording and player panels.
class PreviewPanel : public QWidget {
public:
    PreviewPanel() {
        resize(611, 351);
        show();
    }
};

}  // namespace bench
