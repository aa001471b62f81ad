// Player cost: plays one media file to its end through the clip player at the house output format
// (1080i 29.97) with one 611 x 351 preview, as the main window's player panel does, then prints what
// the preview received. bench/player_cpu.sh runs it under /usr/bin/time against gst-launch-1.0 doing
// the same decoding, conversion and scaling into fakesinks.
//
// Usage: player_cpu_bench FILE

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/event_sink.h"
#include "engine/player.h"
#include "engine/preview.h"
#include "engine/ui_thread.h"

namespace {

class QuitAtEnd : public engine::EventSink {
public:
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        if (event == engine::kEventEof || event == engine::kEventError) {
            if (event == engine::kEventError) std::fprintf(stderr, "error: %s\n", qPrintable(detail));
            engine::postToUiThread([] { QApplication::quit(); });
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: player_cpu_bench FILE\n");
        return 2;
    }
    engine::initialize();
    engine::Player player;
    player.setName("Video Player");
    player.setProperty(engine::kPropLoop, "false");
    player.addEventSink(std::make_shared<QuitAtEnd>(), 22222);

    QWidget panel;  // the size of the player panel of the main window
    panel.resize(611, 351);
    panel.show();
    engine::Preview preview;
    preview.setWindow(&panel);
    player.play();
    preview.start(&player);

    player.add(QString::fromLocal8Bit(argv[1]));
    player.setPosition(0, 0.0);
    if (!player.play()) return 1;
    application.exec();

    std::fprintf(stderr, "preview received %s frames\n",
                 qPrintable(preview.property(engine::kPropStatVideoFrames)));
    preview.close();
    player.close();
    return 0;
}
