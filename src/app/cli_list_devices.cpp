// varnel --list-devices: the capture devices the live source offers, each with its input lines and
// input formats (with the format codes the device setup stores), one item per line. Nothing is
// started; the built-in test sources are always listed.
#include <cstdio>

#include "app/command_line.h"
#include "engine/core/error.h"
#include "engine/sources/live_source.h"

namespace app {

namespace {

void printDevice(engine::LiveSource& source, bool video, int index) {
    const char* deviceType = video ? engine::kDeviceVideo : engine::kDeviceAudio;
    const engine::DeviceEntry device = source.deviceAt(deviceType, index);
    std::printf("%s device: %s — %s\n", video ? "video" : "audio", qPrintable(device.name),
                qPrintable(device.description));
    // Lines and formats belong to the current device, so the device is chosen to read them.
    source.selectDevice(deviceType, device.name);
    const char* lineType = video ? engine::kDeviceVideoLine : engine::kDeviceAudioLine;
    for (int i = 0; i < source.deviceCount(lineType); ++i)
        std::printf("  line: %s\n", qPrintable(source.deviceAt(lineType, i).name));
    if (video) {
        for (int i = 0; i < source.videoFormatCount(engine::kSideInput); ++i) {
            const engine::VideoFormat format = source.videoFormatAt(engine::kSideInput, i);
            std::printf("  format %d: %s\n", format.code, qPrintable(format.name));
        }
    } else {
        for (int i = 0; i < source.audioFormatCount(engine::kSideInput); ++i) {
            const engine::AudioFormat format = source.audioFormatAt(engine::kSideInput, i);
            std::printf("  format %d: %s\n", format.code, qPrintable(format.name));
        }
    }
}

}  // namespace

int listDevices() {
    try {
        engine::LiveSource source;
        for (bool video : {true, false}) {
            const int count = source.deviceCount(video ? engine::kDeviceVideo : engine::kDeviceAudio);
            for (int i = 0; i < count; ++i) printDevice(source, video, i);
        }
        return 0;
    } catch (const engine::Error& error) {
        std::fprintf(stderr, "Cannot list the devices: %s\n", error.what());
        return 1;
    }
}

}  // namespace app
