// Time-delay buffer cost: runs the live source on the built-in 1080i 29.97 test pattern and tone with
// the delay buffer on (quality and memory size as the program sends them, the ring file in a given
// folder) and no consumer, until the source has captured a given number of seconds; every 10 s of
// media it prints the seconds held, the process's resident memory and the ring file's size; at the end
// the frames captured against the pictures compressed into the ring (fewer when the compressor could
// not keep up, as on a loaded machine). With the memory size "off" the buffer stays off: the same
// process without it, for the baseline.
// bench/delay.sh runs it under /usr/bin/time against gst-launch-1.0 compressing the same frames.
//
// Usage: delay_bench seconds folder [quality] [memory size | off]

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench_rig.h"
#include "engine/core/engine.h"
#include "engine/sources/live_source.h"

namespace {

// Resident memory now and at its peak, in MB, from the kernel's account of this process.
std::pair<double, double> residentMb() {
    QFile status("/proc/self/status");
    double now = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) now = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
            if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return {now, peak};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: delay_bench seconds folder [quality] [memory size | off]\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]) + "/TimeDelay/live.sbe";
    const QString quality = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("100");
    const QString memory = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("100M");
    const bool bufferOn = memory != QLatin1String("off");

    engine::initialize();
    engine::LiveSource source;
    bench::useTestSources(source);
    source.setProperty(engine::kPropDelayQuality, quality);
    source.start();
    if (bufferOn) {
        source.setProperty(engine::kPropDelayEnabled, "true");
        source.setProperty(engine::kPropDelayLivePreview, "false");
        source.setProperty(engine::kPropDelayBufferPath, path);
        source.setProperty(engine::kPropDelayBufferSizeMem, memory);
    }

    const double rate = 30000.0 / 1001.0;
    const auto frames = static_cast<long long>(seconds * rate);
    long long nextReport = static_cast<long long>(10 * rate);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const long long captured = source.property(engine::kPropStatVideoFrames).toLongLong();
        if (captured >= nextReport || captured >= frames) {
            const auto [now, peak] = residentMb();
            std::fprintf(stderr, "at %.0f s: held %s s, resident %.1f MB (peak %.1f MB), ring file %.1f MB\n",
                         captured / rate, qPrintable(source.property(engine::kPropDelayAvailable)), now, peak,
                         QFileInfo(path).size() / 1048576.0);
            nextReport += static_cast<long long>(10 * rate);
        }
        if (captured >= frames) application.quit();
    });
    poll.start(100);
    application.exec();
    const auto [now, peak] = residentMb();
    std::fprintf(stderr, "delay: captured %s frames, compressed %s pictures, held %s s, peak resident %.1f MB\n",
                 qPrintable(source.property(engine::kPropStatVideoFrames)),
                 qPrintable(source.property(engine::kPropStatDelayPictures)),
                 qPrintable(source.property(engine::kPropDelayAvailable)), peak);
    (void)now;
    source.setProperty(engine::kPropDelayEnabled, "false");
    source.close();
    return 0;
}
