// Export cost: the clip player plays a segment of a file at the output format VGA 640x480 30p while a
// writer with the same format records it, as EXPORT does (the player held on the in point while the
// writer joins, then played to the out point; the end of file closes the writer). bench/export.sh runs
// it under /usr/bin/time against gst-launch-1.0 decoding and encoding the same segment with the same
// encoder.
//
// Usage: export_bench CLIP OUTPUT IN OUT   (IN and OUT in seconds; OUTPUT's extension names the container)

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_rig.h"
#include "engine/consumers/writer.h"
#include "engine/core/engine.h"
#include "engine/core/event_sink.h"
#include "engine/core/formats.h"
#include "engine/core/main_thread.h"
#include "engine/player/player.h"


int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: export_bench CLIP OUTPUT IN OUT\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const double in = std::atof(argv[3]);
    const double out = std::atof(argv[4]);

    engine::initialize();
    const engine::VideoFormat video = *engine::videoFormatByCode(engine::kVideoVga30);
    const engine::AudioFormat audio = *engine::audioFormatByCode(engine::kAudio48k16Stereo);
    engine::Player player;
    player.setVideoFormat(engine::kSideOutput, video);
    player.setAudioFormat(engine::kSideOutput, audio);
    auto events = std::make_shared<bench::QuitAtEnd>();
    player.addEventSink(events, 1);
    engine::Writer writer;
    writer.addEventSink(events, 2);
    writer.setProperty(engine::kPropReplaceWhenComplete, "true");
    writer.setVideoFormat(engine::kSideOutput, video);
    writer.setAudioFormat(engine::kSideOutput, audio);

    player.add(clip);
    player.item(0)->setInOut(in, out);
    writer.setOutput(output, QString());
    player.pause();
    player.setPosition(0, 0.0);
    writer.start(&player);
    player.play();
    application.exec();
    writer.close();
    bench::printWriterStats(writer, output);
    player.close();
    return 0;
}
