#pragma once
// Live sources on the built-in test pattern and tone, in small formats so tests stay fast.

#include <memory>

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

}  // namespace engine_testing
