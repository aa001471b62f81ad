// Network output cost and delay. Two modes:
//  cpu SECONDS PORT   the live source on the built-in 1080i 29.97 test pattern and tone, sent by the
//                     renderer's "UDP MPEG-TS" output to 127.0.0.1:PORT until SECONDS of pictures have
//                     gone out; bench/output.sh runs it under /usr/bin/time against gst-launch-1.0
//                     doing the same capture, encode and mux.
//  delay COUNT PORT   the glass-to-glass delay: the renderer sends the player's idle picture, which
//                     flips between colour bars and black COUNT times, and a receiver on PORT decodes
//                     the stream; prints the time from each flip to the first decoded picture that shows
//                     it, in milliseconds and in frames of 29.97.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_rig.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/stream_output.h"
#include "engine/core/engine.h"
#include "engine/core/formats.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"

namespace {

// The mean brightness of the newest decoded picture, and when it came (steady clock, ns).
struct Receiver {
    GstElement* pipeline = nullptr;
    std::atomic<int> luma{-1};
    std::atomic<qint64> pictures{0};

    explicit Receiver(int port) {
        const QByteArray description =
            QStringLiteral(
                "udpsrc port=%1 ! tsdemux ! h264parse ! avdec_h264 max-threads=1 ! videoconvert ! "
                "videoscale ! video/x-raw,format=GRAY8,width=16,height=16 ! appsink name=out sync=false")
                .arg(port)
                .toUtf8();
        pipeline = gst_parse_launch(description.constData(), nullptr);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* appsink, gpointer data) {
            auto* self = static_cast<Receiver*>(data);
            GstSample* sample = gst_app_sink_pull_sample(appsink);
            GstMapInfo map;
            if (sample != nullptr && gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
                long sum = 0;
                for (gsize i = 0; i < map.size; ++i) sum += map.data[i];
                self->luma = static_cast<int>(sum / static_cast<long>(std::max<gsize>(1, map.size)));
                gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
                self->pictures.fetch_add(1);
            }
            if (sample != nullptr) gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        gst_object_unref(sink);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~Receiver() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

int runCpu(QApplication& application, int seconds, int port) {
    engine::LiveSource source;
    bench::useTestSources(source);
    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, QStringLiteral("port=%1").arg(port));
    renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    source.start();
    renderer.start(&source);
    const long frames = seconds * 30000L / 1001;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (renderer.property(engine::kPropStatVideoFrames).toLong() >= frames) application.quit();
    });
    poll.start(33);
    application.exec();
    std::fprintf(stderr, "output: %s frames, %s bytes sent\n",
                 qPrintable(renderer.property(engine::kPropStatVideoFrames)),
                 qPrintable(renderer.property(engine::kPropStatBytesSent)));
    renderer.close();
    source.close();
    return 0;
}

int runDelay(QApplication& application, int count, int port) {
    Receiver receiver(port);
    engine::Player player;
    player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    player.setBackground(QString::fromLatin1(engine::kBackgroundColorBars));
    player.play();
    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, QStringLiteral("port=%1").arg(port));
    renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideo1080i2997));
    renderer.start(&player);

    std::vector<double> delays;
    bool bars = true;
    QElapsedTimer sinceFlip;
    int settled = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int luma = receiver.luma;
        if (luma < 0) return;
        const bool seesBars = luma > 40;
        if (!sinceFlip.isValid()) {  // waiting for the stream to show bars steadily
            if (seesBars && ++settled > 30) {
                bars = false;
                player.setBackground(QString());
                sinceFlip.start();
            }
            return;
        }
        if (seesBars != bars) {
            if (sinceFlip.elapsed() > 5000) application.exit(1);
            return;
        }
        delays.push_back(static_cast<double>(sinceFlip.nsecsElapsed()) / 1e6);
        if (static_cast<int>(delays.size()) >= count) {
            application.quit();
            return;
        }
        // Flip again at a moment unrelated to the frame clock.
        QTimer::singleShot(300 + static_cast<int>(delays.size() * 37 % 100), [&] {
            bars = !bars;
            player.setBackground(bars ? QString::fromLatin1(engine::kBackgroundColorBars) : QString());
            sinceFlip.start();
        });
        sinceFlip.invalidate();
        settled = -1000000;  // until the timer flips
    });
    poll.start(1);
    const int result = application.exec();
    renderer.close();
    player.close();
    if (delays.empty()) return 1;
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    const double frame = 1001.0 / 30.0;
    std::printf("delay ms: min %.1f median %.1f max %.1f (%zu flips)\n", delays.front(), median,
                delays.back(), delays.size());
    std::printf("delay frames at 29.97: min %.1f median %.1f max %.1f\n", delays.front() / frame,
                median / frame, delays.back() / frame);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    engine::initialize();
    gst_init(nullptr, nullptr);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("cpu");
    const int amount = argc > 2 ? std::atoi(argv[2]) : 20;
    const int port = argc > 3 ? std::atoi(argv[3]) : 5004;
    return mode == QLatin1String("delay") ? runDelay(application, amount, port)
                                          : runCpu(application, amount, port);
}
