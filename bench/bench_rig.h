#pragma once
// What the benchmarks set up the way the main window does: the built-in test sources at the house
// format, and a panel the size of the window's preview panels.

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>

#include "engine/consumers/writer.h"
#include "engine/core/event_sink.h"
#include "engine/core/formats.h"
#include "engine/core/main_thread.h"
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

// Ends the application's event loop at the producer's end of file, or at an error (printed).
class QuitAtEnd : public engine::EventSink {
public:
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        if (event == engine::kEventEof || event == engine::kEventError) {
            if (event == engine::kEventError) std::fprintf(stderr, "error: %s\n", qPrintable(detail));
            engine::postToUiThread([] { QApplication::quit(); });
        }
    }
};

// The writer's frame counts and the file's size, on stderr, for the scripts to show beside the figures.
inline void printWriterStats(const engine::Writer& writer, const QString& file) {
    const auto stat = [&](const char* name) { return writer.property(name).toLocal8Bit(); };
    std::fprintf(
        stderr, "writer: received %s written %s repeated %s skipped %s frames; %s s of video, %lld bytes\n",
        stat(engine::kPropStatVideoFrames).constData(), stat(engine::kPropStatVideoFramesWritten).constData(),
        stat(engine::kPropStatVideoFramesRepeated).constData(),
        stat(engine::kPropStatVideoFramesSkipped).constData(), stat(engine::kPropStatVideoTime).constData(),
        static_cast<long long>(QFileInfo(file).size()));
}

}  // namespace bench
