// Player cost and seek latency, through the clip player at the house output format (1080i 29.97) with
// one 611 x 351 preview, as the main window's player panel has them.
//
//   player_cpu_bench FILE
//       plays FILE to its end, then prints what the preview received. bench/player_cpu.sh runs it under
//       /usr/bin/time against gst-launch-1.0 doing the same decoding, conversion and scaling.
//   player_cpu_bench --seek FILE
//       FILE (25 frames per second) carries its frame number in a strip across the top of the picture:
//       ten boxes, white for a set bit, lowest bit on the left. Seeks back and forth between the halves
//       of the clip, as bar changes do, while playing and while paused, and prints in frames at 29.97
//       the time from the bar change to the first picture from the new place and to the exact frame
//       of the bar position: for exact seeks (arrow keys, clicks) and for scrubs (the bar dragged with
//       the mouse, then held still).

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_rig.h"
#include "engine/core/engine.h"
#include "engine/core/event_sink.h"
#include "engine/player/player.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/core/main_thread.h"

namespace {

constexpr double kFrameMs = 1001.0 / 30.0;
constexpr double kClipRate = 25.0;
constexpr int kBits = 10;
constexpr int kKeyDistance = 50;  // frames between key frames of the long-GOP clip
constexpr int kSeeks = 12;
constexpr double kTargetFrames = 3.0;

// Counts the preview widget's own paints (not the bench's grabs), so the bench looks at the picture
// only when a new one has been drawn instead of taking CPU time the player needs.
class PaintWatch : public QObject {
public:
    bool grabbing = false;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !grabbing) ++paints;
        return false;
    }
};

// The frame number the preview shows, read from the strip of boxes; -1 when there is no picture. The
// picture is letter-boxed in the widget; the strip is its top fifth.
int shownFrame(engine::Preview& preview, PaintWatch& watch) {
    watch.grabbing = true;
    const QImage image = preview.widget()->grab().toImage();
    watch.grabbing = false;
    if (image.isNull()) return -1;
    const double height = std::min<double>(image.height(), image.width() * 9.0 / 16.0);
    const double width = height * 16.0 / 9.0;
    const double left = (image.width() - width) / 2.0;
    const double top = (image.height() - height) / 2.0;
    const int y = static_cast<int>(top + height / 10.0);
    int frame = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = static_cast<int>(left + (bit + 0.5) * width / kBits);
        if (qGray(image.pixel(x, y)) > 128) frame |= 1 << bit;
    }
    return frame;
}

// Keeps the event loop running until the preview paints a new picture or `until` ms have passed since
// `since` started; the frame number shown then, or -1 on time-out.
int nextPicture(engine::Preview& preview, PaintWatch& watch, const QElapsedTimer& since, int until) {
    QTimer wake;  // bounds each wait, so the time-out holds when nothing is painted
    wake.start(5);
    const int seen = watch.paints;
    while (since.elapsed() < until) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (watch.paints != seen) return shownFrame(preview, watch);
    }
    return -1;
}

void idle(int ms) {
    QElapsedTimer look;
    look.start();
    while (look.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
    std::vector<double> first;  // ms to the first picture from the new place
    std::vector<double> exact;  // ms to the exact frame
    int missed = 0;
};

QString frames(std::vector<double> ms) {
    if (ms.empty()) return QStringLiteral("none");
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2] / kFrameMs;
    const double worst = ms.back() / kFrameMs;
    QString over;
    if (median > kTargetFrames)
        over = QStringLiteral("  median and worst over target");
    else if (worst > kTargetFrames)
        over = QStringLiteral("  worst over target");
    return QStringLiteral("median %1, worst %2 frames (%3 / %4 ms)%5")
        .arg(median, 0, 'f', 2)
        .arg(worst, 0, 'f', 2)
        .arg(ms[ms.size() / 2], 0, 'f', 1)
        .arg(ms.back(), 0, 'f', 1)
        .arg(over);
}

void print(const char* state, bool scrub, const Figures& f) {
    const QString missed = f.missed ? QStringLiteral(", %1 never shown").arg(f.missed) : QString();
    if (!scrub) {
        std::printf("%-8s exact seek (arrow keys, clicks)  exact frame = first new picture: %s%s\n", state,
                    qPrintable(frames(f.exact)), qPrintable(missed));
        return;
    }
    std::printf("%-8s scrub (bar dragged, then held)   first new picture (key frame): %s\n", state,
                qPrintable(frames(f.first)));
    std::printf("%-8s %-32s exact frame:                   %s%s\n", "", "", qPrintable(frames(f.exact)),
                qPrintable(missed));
}

// One bar change to frame `target` and the pictures that follow it. Paused, the exact frame is the
// target itself. Playing, it is the target or one of the next frames reached by a jump: pictures that
// only continue from the frame before (playback running on from a key frame) do not count.
void measure(engine::Player& player, engine::Preview& preview, PaintWatch& watch, int target,
             engine::SeekMode mode, bool paused, Figures& figures) {
    int previous = shownFrame(preview, watch);
    QElapsedTimer since;
    since.start();
    player.seek((target + 0.5) / kClipRate, mode);
    double first = -1.0;
    for (;;) {
        const int frame = nextPicture(preview, watch, since, 3000);
        if (frame < 0) {
            ++figures.missed;
            return;
        }
        const double ms = since.nsecsElapsed() / 1e6;
        if (first < 0 && frame != previous && std::abs(frame - target) <= kKeyDistance + 2) {
            first = ms;
            figures.first.push_back(ms);
        }
        const bool exact =
            paused ? frame == target
                   : frame >= target && frame <= target + 3 && !(previous >= frame - 3 && previous <= frame);
        if (exact) {
            figures.exact.push_back(ms);
            return;
        }
        previous = frame;
    }
}

int seekLatency(engine::Player& player, engine::Preview& preview, PaintWatch& watch, double length) {
    if (!player.play()) return 1;
    QElapsedTimer start;
    start.start();
    if (nextPicture(preview, watch, start, 10000) < 0) {
        std::fprintf(stderr, "the preview never showed the clip\n");
        return 1;
    }
    const int frames = static_cast<int>(length * kClipRate);
    const int half = frames / 2;
    std::mt19937 random(2026);
    // Targets keep a second away from the middle and the end, so playing on crosses neither.
    std::uniform_int_distribution<int> early(8, half - 25), late(half + 8, frames - 40);
    int code = 0;
    bool inEarlyHalf = true;
    for (const bool paused : {false, true}) {
        if (paused) {
            player.pause();
            idle(300);
        }
        const char* state = paused ? "paused" : "playing";
        for (const engine::SeekMode mode : {engine::SeekMode::Exact, engine::SeekMode::Scrub}) {
            Figures figures;
            for (int i = 0; i < kSeeks; ++i) {
                inEarlyHalf = !inEarlyHalf;
                measure(player, preview, watch, inEarlyHalf ? early(random) : late(random), mode, paused,
                        figures);
                // A short look at the new place before the next bar change, as an operator takes.
                idle(150);
            }
            if (figures.missed) code = 1;
            print(state, mode == engine::SeekMode::Scrub, figures);
        }
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const bool seekMode = argc > 1 && std::strcmp(argv[1], "--seek") == 0;
    if (argc < 2 || (seekMode && argc < 3)) {
        std::fprintf(stderr, "usage: player_cpu_bench FILE | player_cpu_bench --seek FILE\n");
        return 2;
    }
    engine::initialize();
    engine::Player player;
    player.setName("Video Player");
    player.setProperty(engine::kPropLoop, "false");
    if (!seekMode) player.addEventSink(std::make_shared<bench::QuitAtEnd>(), 22222);

    bench::PreviewPanel panel;  // the player panel of the main window
    engine::Preview preview;
    preview.setWindow(&panel);
    PaintWatch watch;
    preview.widget()->installEventFilter(&watch);
    player.play();
    preview.start(&player);

    player.add(QString::fromLocal8Bit(argv[seekMode ? 2 : 1]));
    player.setPosition(0, 0.0);
    int code = 0;
    if (seekMode) {
        code = seekLatency(player, preview, watch, player.item(0)->times().length);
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
