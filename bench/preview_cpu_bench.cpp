// Live preview cost: runs the live source on the built-in 1080i 29.97 test pattern (and its tone) with
// one 611 x 351 preview, as the main window's recording panel does, for a given number of seconds of
// media, then prints what the preview received and painted. bench/preview_cpu.sh runs it under
// /usr/bin/time against gst-launch-1.0 doing the same capture and scaling into a fakesink.
//
// Usage: preview_cpu_bench [seconds]

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench_rig.h"
#include "engine/core/engine.h"
#include "engine/core/formats.h"
#include "engine/sources/live_source.h"
#include "engine/consumers/preview.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;

    engine::initialize();
    engine::LiveSource source;
    bench::useTestSources(source);

    bench::PreviewPanel panel;  // the recording panel of the main window
    engine::Preview preview;
    preview.setWindow(&panel);

    source.start();
    preview.start(&source);
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    application.exec();

    std::fprintf(stderr, "preview received %s frames in %d s\n",
                 qPrintable(preview.property(engine::kPropStatVideoFrames)), seconds);
    preview.close();
    source.close();
    return 0;
}
