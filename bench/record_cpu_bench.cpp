// Recording cost: runs the live source on the built-in 1080i 29.97 test pattern (and its tone) and
// records it with the writer's default configuration (AVI, H.264, PCM) for a given number of seconds
// of media, then prints what the writer wrote. bench/record_cpu.sh runs it under /usr/bin/time against
// gst-launch-1.0 doing the same capture, encoding and muxing.
//
// Usage: record_cpu_bench [seconds] [file] [writer parameters]

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/formats.h"
#include "engine/live_source.h"
#include "engine/writer.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const QString file =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::temp().filePath("record_cpu_bench.avi");

    engine::initialize();
    engine::LiveSource source;
    source.selectDevice(engine::kDeviceVideo, "Test pattern");
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    source.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    source.setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(engine::kAudio48k16Stereo));

    engine::Writer writer;
    source.start();
    writer.setOutput(file, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    writer.start(&source);
    // Stop on the media written, not the wall clock, so both sides encode the same amount.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (writer.property(engine::kPropStatVideoTime).toDouble() >= seconds) application.quit();
    });
    poll.start(33);
    application.exec();
    writer.close();
    std::fprintf(stderr, "writer wrote %s s of video, %lld bytes, received %s frames\n",
                 qPrintable(writer.property(engine::kPropStatVideoTime)),
                 static_cast<long long>(QFileInfo(file).size()),
                 qPrintable(writer.property(engine::kPropStatVideoFrames)));
    source.close();
    return 0;
}
