// Recording cost: runs the live source on the built-in 1080i 29.97 test pattern (and its tone) with
// one 611 x 351 preview, as the main window's recording panel does, and records it with the writer's
// default configuration (AVI, H.264, PCM) until the writer has taken a given number of seconds of
// video, then prints what the writer received, wrote, repeated and skipped. bench/record_cpu.sh runs
// it under /usr/bin/time against gst-launch-1.0 doing the same capture, preview scaling, encoding and
// muxing.
//
// Usage: record_cpu_bench [seconds] [file] [writer parameters]

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench_rig.h"
#include "engine/core/engine.h"
#include "engine/core/formats.h"
#include "engine/sources/live_source.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/writer.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString file =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::temp().filePath("record_cpu_bench.avi");

    engine::initialize();
    engine::LiveSource source;
    bench::useTestSources(source);
    bench::PreviewPanel panel;  // the recording panel of the main window
    engine::Preview preview;
    preview.setWindow(&panel);

    engine::Writer writer;
    source.start();
    preview.start(&source);
    writer.setOutput(file, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    writer.start(&source);
    // Stop on the media taken, not the wall clock, so both sides encode the same amount.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (writer.property(engine::kPropStatVideoTime).toDouble() >= seconds) application.quit();
    });
    poll.start(33);
    application.exec();
    writer.close();
    bench::printWriterStats(writer, file);
    std::fprintf(stderr, "preview: received %s frames\n",
                 qPrintable(preview.property(engine::kPropStatVideoFrames)));
    preview.close();
    source.close();
    return 0;
}
