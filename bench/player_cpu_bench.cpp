// Player cost and seek latency, through the clip player at the house output format (1080i 29.97) with
// one 611 x 351 preview, as the main window's player panel has them.
//
//   player_cpu_bench FILE
//       plays FILE to its end, then prints what the preview received. bench/player_cpu.sh runs it under
//       /usr/bin/time against gst-launch-1.0 doing the same decoding, conversion and scaling.
//   player_cpu_bench --seek FILE HALF
//       FILE carries a red mark on its left side before HALF seconds and a blue one after. Seeks back
//       and forth between the halves, as a bar change does, while playing and while paused, and prints
//       the time from each seek to the first preview picture that shows the other half's mark, in
//       frames at 29.97.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/event_sink.h"
#include "engine/player.h"
#include "engine/preview.h"
#include "engine/preview_widget.h"
#include "engine/ui_thread.h"

namespace {

constexpr double kFrameMs = 1001.0 / 30.0;

class QuitAtEnd : public engine::EventSink {
public:
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        if (event == engine::kEventEof || event == engine::kEventError) {
            if (event == engine::kEventError) std::fprintf(stderr, "error: %s\n", qPrintable(detail));
            engine::postToUiThread([] { QApplication::quit(); });
        }
    }
};

enum class Mark { None, Red, Blue };

// The mark's colour as the preview paints it now (the picture is letter-boxed; the mark fills the
// left fifth of the picture).
Mark shownMark(engine::Preview& preview) {
    const QImage image = preview.widget()->grab().toImage();
    const QColor c = image.pixelColor(image.width() / 10, image.height() / 2);
    if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return Mark::Red;
    if (c.blue() > 150 && c.red() < 100 && c.green() < 100) return Mark::Blue;
    return Mark::None;
}

// Milliseconds until the preview shows `mark`, polling the painted picture; -1 after `limitMs`.
double waitForMark(engine::Preview& preview, Mark mark, const QElapsedTimer& since, int limitMs) {
    while (since.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (shownMark(preview) == mark) return since.nsecsElapsed() / 1e6;
    }
    return -1.0;
}

void printFrames(const char* label, std::vector<double> ms, int failures) {
    if (ms.empty()) {
        std::printf("seek %s: no seek reached the preview (%d failed)\n", label, failures);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2] / kFrameMs;
    const double worst = ms.back() / kFrameMs;
    std::printf("seek %s: %zu seeks, median %.2f frames, worst %.2f frames at 29.97 (%.1f / %.1f ms)%s\n",
                label, ms.size(), median, worst, ms[ms.size() / 2], ms.back(),
                failures ? qPrintable(QString(", %1 never shown").arg(failures)) : "");
}

int seekLatency(engine::Player& player, engine::Preview& preview, double half, double length) {
    if (!player.play()) return 1;
    QElapsedTimer start;
    start.start();
    if (waitForMark(preview, Mark::Red, start, 10000) < 0) {
        std::fprintf(stderr, "the preview never showed the clip\n");
        return 1;
    }
    std::mt19937 random(2026);
    // Targets keep a second away from the switch and the end, so playing on cannot cross either.
    std::uniform_real_distribution<double> inRed(0.3, half - 1.0), inBlue(half + 0.3, length - 1.5);
    int code = 0;
    for (const bool paused : {false, true}) {
        if (paused) {
            player.pause();
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::vector<double> ms;
        int failures = 0;
        Mark shown = shownMark(preview);
        for (int i = 0; i < 12; ++i) {
            const Mark wanted = shown == Mark::Red ? Mark::Blue : Mark::Red;
            const double target = wanted == Mark::Red ? inRed(random) : inBlue(random);
            QElapsedTimer since;
            since.start();
            player.seek(target);
            const double took = waitForMark(preview, wanted, since, 3000);
            if (took < 0) {
                ++failures;
                code = 1;
            } else {
                ms.push_back(took);
            }
            shown = shownMark(preview);
            // A short look at the new place before the next bar change, as an operator takes.
            QElapsedTimer look;
            look.start();
            while (look.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        printFrames(paused ? "while paused" : "while playing", ms, failures);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool seekMode = argc > 1 && std::strcmp(argv[1], "--seek") == 0;
    if (argc < 2 || (seekMode && argc < 4)) {
        std::fprintf(stderr, "usage: player_cpu_bench FILE | player_cpu_bench --seek FILE HALF\n");
        return 2;
    }
    engine::initialize();
    engine::Player player;
    player.setName("Video Player");
    player.setProperty(engine::kPropLoop, "false");
    if (!seekMode) player.addEventSink(std::make_shared<QuitAtEnd>(), 22222);

    QWidget panel;  // the size of the player panel of the main window
    panel.resize(611, 351);
    panel.show();
    engine::Preview preview;
    preview.setWindow(&panel);
    player.play();
    preview.start(&player);

    player.add(QString::fromLocal8Bit(argv[seekMode ? 2 : 1]));
    player.setPosition(0, 0.0);
    int code = 0;
    if (seekMode) {
        const double half = QString::fromLocal8Bit(argv[3]).toDouble();
        code = seekLatency(player, preview, half, player.item(0)->times().length);
    } else {
        if (!player.play()) return 1;
        application.exec();
        std::fprintf(stderr, "preview received %s frames\n",
                     qPrintable(preview.property(engine::kPropStatVideoFrames)));
    }
    preview.close();
    player.close();
    return code;
}
