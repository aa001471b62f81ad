#pragma once
// Live sources on the built-in test pattern and tone, in small formats so tests stay fast.

#include <QWidget>
#include <memory>

#include "engine/consumers/preview.h"
#include "engine/core/device_control.h"
#include "engine/core/formats.h"
#include "engine/sources/live_source.h"

namespace engine_testing {

inline std::unique_ptr<engine::LiveSource> makeTestSource(int videoCode = engine::kVideoQvga2997,
                                                          int audioCode = engine::kAudio48k16Stereo) {
    auto source = std::make_unique<engine::LiveSource>();
    source->setName("Ingest Live");
    source->selectDevice(engine::kDeviceVideo, "Test pattern");
    source->selectDevice(engine::kDeviceAudio, "Test tone");
    source->setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(videoCode));
    source->setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(audioCode));
    return source;
}

// The test source running with a small preview of it on screen, for what must run beside a preview.
// Members go in reverse: the preview closes before its window and the source.
struct PreviewedTestSource {
    PreviewedTestSource() {
        host.resize(160, 120);
        host.show();
        preview.setWindow(&host);
        source->start();
        preview.start(source.get());
    }
    unsigned long long previewFrames() const {
        return preview.property(engine::kPropStatVideoFrames).toULongLong();
    }

    std::unique_ptr<engine::LiveSource> source = makeTestSource();
    QWidget host;
    engine::Preview preview;
};

}  // namespace engine_testing
