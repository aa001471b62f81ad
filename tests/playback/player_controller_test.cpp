// The player's handlers and cue marking on a real catalogue file, a real player and preview playing a
// short clip made with ffmpeg, and the player group's widgets offscreen.

#include "playback/player_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>
#include <thread>

#include "../catalogue/catalogue_fixture.h"
// Complete before the browser's header, whose inline accessors need them.
#include "app/desk.h"
#include "app/desk_events.h"
#include "catalogue/catalogue_browser.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "data/dataset_table_model.h"
#include "engine/consumers/pipeline_consumer.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/core/formats.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "playback/player_panel.h"
#include "shell/funcoes.h"
#include "shell/level_bar.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_desk.h"
#include "support/wait.h"

using testing_support::waitUntil;

namespace {

constexpr char kZero[] = "00:00:00:00";

// Three seconds of ffmpeg's test picture at 160x120, 25 fps, with a quiet 1 kHz tone.
bool makeClip(const QString& path) {
    const testing_support::ToolRun run = testing_support::runTool(
        "ffmpeg",
        {"-v",   "error",     "-nostdin", "-y",
         "-f",   "lavfi",     "-i",       "testsrc=size=160x120:rate=25:duration=3",
         "-f",   "lavfi",     "-i",       "aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=48000:d=3",
         "-c:a", "pcm_s16le", "-c:v",     "mpeg4",
         "-g",   "12",        "-q:v",     "5",
         path});
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

bool near(QColor actual, QColor expected, int tolerance = 30) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

class PlayerControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new QTemporaryDir(
            QDir(qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath())).filePath("play-XXXXXX"));
        clipPath_ = media_->filePath("clip.mkv");
        clipMade_ = makeClip(clipPath_);
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(clipMade_) << "ffmpeg could not make the fixture clip";
        file.exec("insert into tipos (TIPO, DIRETORIO) values ('VT', ''), ('ST', '')");
        // Stored cues on the first clip; none on the second, which the marking tests use.
        file.addClip("00000001", "VT", clipPath_, 0.5, 2.0);
        file.addClip("00000005", "VT", clipPath_);
        file.addClip("00000009", "VT", media_->filePath("missing.mkv"));
        // A stream clip: its text names no file here, yet the engine is given it as written.
        file.addClip("00000012", "ST", streamSource());
        dm.conecta(file.path(), catalogue::TDM::OpenOrder::MainWindow);
        browser = std::make_unique<catalogue::CatalogueBrowser>(&tab, &dm, &inspector);
        // The player plays here; the live side would only cost time on a loaded machine.
        desk.liveSource().close();
        TimerPlay.setInterval(33);
        TimerPlay.start();

        QObject::connect(&desk, &app::Desk::statusTextRequested, &TimerPlay,
                         [this](const QString& text) { status = text; });
        QObject::connect(&desk, &app::Desk::storageListRefreshRequested, &TimerPlay,
                         [this] { ++storageRefreshes; });
        QObject::connect(&desk, &app::Desk::recordingCodeClearRequested, &TimerPlay,
                         [this] { ++codeClears; });
        QObject::connect(&desk, &app::Desk::exportCloseRequested, &TimerPlay, [this] { ++exportCloses; });
        controller = std::make_unique<playback::PlayerController>(
            desk, &panel, playback::PlayerController::WindowParts{&vu, &TimerPlay, &forward, &rewind},
            browser.get());
    }

    int rowOf(const QString& codigo) { return catalogue_testing::rowOfCode(dm.sql_clips_pesquisa(), codigo); }
    // A double click on the clip's row, as the grid runs it: the single click first.
    void doubleClick(const QString& codigo) {
        browser->cellClicked(rowOf(codigo));
        browser->cellDoubleClicked(rowOf(codigo));
    }
    QVariant stored(const char* column, const QString& codigo) {
        return file.scalar(QStringLiteral("select %1 from clips where CODIGO = ?").arg(column), {codigo});
    }
    QColor pixel(int seventh) {
        const QImage image = desk.previewPlay().widget()->grab().toImage();
        return image.pixelColor((2 * seventh + 1) * image.width() / 14, image.height() / 3);
    }
    static QString streamSource() { return media_->filePath("feeds/canal 5 (ao vivo).ts"); }
    double enginePosition() const { return player.currentPosition().seconds; }
    // The paused player's position once it has held still for 150 ms (pausing may still show the
    // frame on its way).
    double settledPosition() {
        double last = enginePosition();
        QElapsedTimer still;
        still.start();
        waitUntil(
            [&] {
                const double now = enginePosition();
                if (now != last) {
                    last = now;
                    still.restart();
                }
                return still.elapsed() >= 150;
            },
            3000);
        return last;
    }

    static inline QTemporaryDir* media_ = nullptr;
    static inline QString clipPath_;
    static inline bool clipMade_ = false;

    testing_support::ScriptedDialogs dialogs;
    catalogue_testing::CatalogueFile file;
    // The player's output at 320 x 240, on a picture of 280 x 210.
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    catalogue::TDM& dm = desk.dataModule();
    catalogue::MediaInspector& inspector = desk.inspector();
    engine::Player& player = desk.player();
    catalogue::CatalogueTab tab;
    std::unique_ptr<catalogue::CatalogueBrowser> browser;
    playback::PlayerPanel panel;
    shell::LevelBar vu;
    QTimer TimerPlay;
    QAction forward{"Forward"};
    QAction rewind{"Rewind"};
    QString status;
    int storageRefreshes = 0;
    int codeClears = 0;
    int exportCloses = 0;
    std::unique_ptr<playback::PlayerController> controller;
};

TEST(PlayerMapping, BarFollowsZeroToTotalAndSeeksSpanFromTheInPoint) {
    struct Bar {
        const char* name;
        double position, total;
        int expected;
    } bars[] = {
        {"start", 0.0, 3.0, 0},
        {"middle", 1.5, 3.0, 500},
        {"half rounds down to even", 1, 2000, 0},
        {"half rounds up to even", 3, 2000, 2},
        {"past the end is kept at the end", 4.0, 3.0, 1000},
        {"unknown total", 1.0, 0.0, 0},
        {"in point does not offset the bar", 1.5, 2.0, 750},
    };
    for (const Bar& b : bars)
        EXPECT_EQ(playback::barPosition(b.position, b.total, 0, 1000), b.expected) << b.name;

    struct Seek {
        const char* name;
        engine::ItemTimes times;
        int bar;
        double target;
    } seeks[] = {
        {"no points, middle", {0.0, 0.0, 3.0}, 500, 1.5},
        {"no points, one step", {0.0, 0.0, 3.0}, 1, 0.003},
        {"in point only: in to the end", {1.0, 0.0, 3.0}, 500, 2.0},
        {"in and out: start", {1.0, 2.0, 3.0}, 0, 1.0},
        {"in and out: middle", {1.0, 2.0, 3.0}, 500, 1.5},
        {"in and out: end", {1.0, 2.0, 3.0}, 1000, 2.0},
    };
    for (const Seek& s : seeks)
        EXPECT_NEAR(playback::seekTarget(s.times, s.bar, 1000), s.target, 1e-9) << s.name;

    EXPECT_DOUBLE_EQ(playback::playedTotal({1.0, 2.0, 3.0}), 2.0);
    EXPECT_DOUBLE_EQ(playback::playedTotal({1.0, 0.5, 3.0}), 3.0) << "an out point before the in point";
}

TEST_F(PlayerControllerTest, DoubleClickPlaysWithTheStoredCuesAndTheEndOfTheClipStops) {
    // Stray events as the engine would deliver them to a sink of the desk's kind; the clip's real end
    // of file then comes through the desk's own sink on the player.
    auto sink = std::make_shared<app::TEvents>([this] { emit desk.playerEndOfFile(); });

    doubleClick("00000001");
    EXPECT_EQ(panel.LblStatusPlay()->text(), "PLAY");
    EXPECT_EQ(controller->arquivoAtual(), clipPath_);
    EXPECT_EQ(panel.LblParcial()->text(), shell::formataTempo(2.0 - 0.5));
    EXPECT_FALSE(panel.BtExportar()->isEnabled());
    EXPECT_EQ(dm.Sql_Clips().field("CODIGO").asString(), "00000001");

    ASSERT_TRUE(waitUntil([&] { return panel.TBPlay()->value() > 100; }));
    EXPECT_NE(panel.TempoAtual()->text(), kZero);
    const double length = player.item(0)->times().length;
    EXPECT_NEAR(length, 3.0, 0.05);
    EXPECT_EQ(panel.LblDuracao()->text(), shell::formataTempo(length)) << "no out point: the whole file";
    EXPECT_GT(controller->posicaoAtual(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return vu.position() > 0; })) << "the tone shows on the level bar";

    // Only the player's exact "EOF" stops.
    for (const auto& [cookie, event] : {std::pair<std::int64_t, const char*>{app::kCookieLive, "EOF"},
                                        {app::kCookieExport, "EOF"},
                                        {app::kCookiePlayer, "eof"},
                                        {app::kCookiePlayer, "EOF "}}) {
        std::thread streaming([&] { sink->onEvent(cookie, "Video Player", event, {}); });
        streaming.join();
    }
    EXPECT_FALSE(waitUntil([&] { return panel.LblStatusPlay()->text() != "PLAY"; }, 150));
    EXPECT_TRUE(TimerPlay.isActive());

    ASSERT_TRUE(waitUntil([&] { return panel.LblStatusPlay()->text() == "STOP"; }, 10000));
    EXPECT_FALSE(TimerPlay.isActive());
    EXPECT_EQ(panel.TempoAtual()->text(), kZero);
    EXPECT_EQ(panel.LblDuracao()->text(), kZero);
    EXPECT_EQ(panel.LblParcial()->text(), kZero);
    EXPECT_EQ(panel.TBPlay()->value(), 0);
    EXPECT_EQ(vu.position(), 0);
    EXPECT_EQ(controller->cueIn(), 0.0);
    EXPECT_EQ(controller->cueOut(), 0.0);
    EXPECT_GT(controller->posicaoAtual(), 2.5) << "the last position read stays";
    // SMPTE bars at 75%: yellow second, blue last.
    EXPECT_TRUE(waitUntil([&] {
        return near(pixel(1), QColor(191, 191, 0)) && near(pixel(6), QColor(0, 0, 191));
    })) << pixel(1).name().toStdString()
        << " " << pixel(6).name().toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "the tick reported an error";
    EXPECT_EQ(status, inspector.verificaIngest(clipPath_)) << "the status bar shows the format summary";
}

TEST_F(PlayerControllerTest, PlayAndStopAskTheOtherPanelsThroughTheDesk) {
    const struct {
        const char* name;
        bool arquivoEscolhido;  // a file was picked in the storage list
        int refreshes;
    } cases[] = {{"nothing picked", false, 1}, {"a file picked", true, 0}};
    for (const auto& c : cases) {
        desk.setArquivoEscolhido(c.arquivoEscolhido);
        storageRefreshes = codeClears = exportCloses = 0;
        browser->cellClicked(rowOf("00000005"));
        QTest::mouseClick(panel.BtPlay(), Qt::LeftButton);
        EXPECT_EQ(exportCloses, 1) << c.name << ": PLAY ends a running export";
        EXPECT_EQ(status, inspector.verificaIngest(clipPath_)) << c.name;
        EXPECT_EQ(codeClears, 0) << c.name;
        QTest::mouseClick(panel.BtStop(), Qt::LeftButton);
        EXPECT_EQ(exportCloses, 2) << c.name << ": so does STOP";
        EXPECT_EQ(storageRefreshes, c.refreshes) << c.name;
        EXPECT_EQ(codeClears, 1) << c.name << ": STOP clears the recording code";
    }
}

TEST_F(PlayerControllerTest, PauseTogglesTheEngineStateAndLeavesTheCaption) {
    browser->cellClicked(rowOf("00000005"));
    QTest::mouseClick(panel.BtPlay(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStateRunning; }));
    EXPECT_EQ(panel.LblParcial()->text(), kZero) << "a single click cleared the working cues";

    QTest::mouseClick(panel.BtPausa(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return player.state() == engine::kStatePaused; }));
    EXPECT_EQ(panel.LblStatusPlay()->text(), "PLAY");
    QTest::mouseClick(panel.BtPausa(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return player.state() == engine::kStateRunning; }));

    QTest::mouseClick(panel.BtStop(), Qt::LeftButton);
    EXPECT_EQ(panel.LblStatusPlay()->text(), "STOP");
    // Nothing paused: PAUSE asks the engine to pause.
    QTest::mouseClick(panel.BtPausa(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return player.state() == engine::kStatePaused; }));
}

TEST_F(PlayerControllerTest, ArrowsStepTheBarAndSeekExceptAtTheEnds) {
    browser->cellClicked(rowOf("00000005"));
    controller->BtPlayClick();
    ASSERT_TRUE(waitUntil([&] { return enginePosition() > 0.2; }));
    controller->BtPausaClick();
    ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStatePaused; }));
    TimerPlay.stop();  // the bar moves only by the steps below
    QSlider* bar = panel.TBPlay();
    bar->setValue(1000);  // not positioning: no seek
    const double paused = settledPosition();
    EXPECT_LT(paused, 2.0);

    forward.trigger();
    EXPECT_TRUE(controller->posicionando());
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_FALSE(waitUntil([&] { return std::abs(enginePosition() - paused) > 0.01; }, 300))
        << "Right at the end seeks nowhere";

    rewind.trigger();
    EXPECT_EQ(bar->value(), 999);
    EXPECT_TRUE(waitUntil([&] { return enginePosition() > 2.8; })) << enginePosition();
    const double stepped = settledPosition();

    // A release on the bar ends positioning, so moving it to 0 does not seek.
    QTest::mouseRelease(bar, Qt::LeftButton);
    EXPECT_FALSE(controller->posicionando());
    bar->setValue(0);
    rewind.trigger();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(waitUntil([&] { return std::abs(enginePosition() - stepped) > 0.01; }, 300))
        << "Left at the start seeks nowhere";

    // While the mouse is down on the bar every change seeks; once released the bar follows playback.
    QTest::mousePress(bar, Qt::LeftButton);
    EXPECT_TRUE(controller->posicionando());
    bar->setValue(500);
    EXPECT_TRUE(waitUntil([&] { return std::abs(enginePosition() - 1.5) < 0.1; })) << enginePosition();
    QTest::mouseRelease(bar, Qt::LeftButton);
    EXPECT_FALSE(controller->posicionando());
    bar->setValue(0);
    TimerPlay.start();
    EXPECT_TRUE(waitUntil([&] { return std::abs(bar->value() - 500) <= 20; })) << bar->value();
}

// A paused player hands its consumers one picture per landing: the count tells key frames shown on the
// way from exact landings.
std::uint64_t framesOf(const engine::Object& consumer) {
    return consumer.property(engine::kPropStatVideoFrames).toULongLong();
}

// The point of the bar's handle, where a press grabs it without moving it.
QPoint handleCentre(QSlider* bar) {
    const int length = bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar);
    const int x =
        QStyle::sliderPositionFromValue(bar->minimum(), bar->maximum(), bar->value(), bar->width() - length);
    return {x + length / 2, bar->height() / 2};
}

TEST_F(PlayerControllerTest, ADragShowsKeyFramesAndEndsOnTheExactFrameOfTheLastBarPosition) {
    browser->cellClicked(rowOf("00000005"));
    controller->BtPlayClick();
    ASSERT_TRUE(waitUntil([&] { return enginePosition() > 0.2; }));
    controller->BtPausaClick();
    ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStatePaused; }));
    TimerPlay.stop();  // the bar moves only as the rows move it
    settledPosition();
    engine::PipelineConsumer pictures("fakesink sync=false", "");
    pictures.start(&player);
    QSlider* bar = panel.TBPlay();

    struct Row {
        const char* name;
        std::vector<int> moves;  // bar positions while the button is held, as fast as the mouse goes
    };
    // The last positions lie between key frames (every 12th frame), so a key frame shows first.
    const Row rows[] = {
        {"one move", {420}},
        {"a drag forwards", {430, 470, 520, 600, 690, 733}},
        {"a drag back", {700, 520, 260, 111}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint64_t before = framesOf(pictures);
        const int grabbed = bar->value();
        QTest::mousePress(bar, Qt::LeftButton, {}, handleCentre(bar));
        ASSERT_EQ(bar->value(), grabbed) << "the press missed the handle";
        EXPECT_TRUE(controller->posicionando());
        for (const int position : row.moves) bar->setValue(position);
        const double target = playback::seekTarget(player.inOut(), row.moves.back(), bar->maximum());

        // While the bar is held still the exact frame follows, after the key frame of the way there.
        EXPECT_TRUE(waitUntil([&] { return std::abs(enginePosition() - target) < 1e-3; }, 3000))
            << enginePosition() << " for " << target;
        EXPECT_NEAR(settledPosition(), target, 1e-3);
        EXPECT_GE(framesOf(pictures), before + 2) << "no key frame came first";

        QTest::mouseRelease(bar, Qt::LeftButton, {}, handleCentre(bar));
        EXPECT_FALSE(controller->posicionando());
        EXPECT_EQ(bar->value(), row.moves.back());
        const std::uint64_t released = framesOf(pictures);
        EXPECT_NEAR(settledPosition(), target, 1e-3) << "the release moved the player";
        EXPECT_EQ(framesOf(pictures), released);
    }
}

TEST_F(PlayerControllerTest, ArrowKeysStillLandOnTheExactFrameAtOnce) {
    browser->cellClicked(rowOf("00000005"));
    controller->BtPlayClick();
    ASSERT_TRUE(waitUntil([&] { return enginePosition() > 0.2; }));
    controller->BtPausaClick();
    ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStatePaused; }));
    TimerPlay.stop();
    QSlider* bar = panel.TBPlay();
    bar->setValue(377);  // not positioning: no seek
    engine::PipelineConsumer pictures("fakesink sync=false", "");
    pictures.start(&player);

    struct Row {
        const char* name;
        QAction* action;
        int step;
    };
    const Row rows[] = {{"Right", &forward, 1}, {"Left", &rewind, -1}};
    for (const Row& row : rows) {
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(row.name);
            const int expected = bar->value() + row.step;
            const std::uint64_t before = framesOf(pictures);
            row.action->trigger();
            ASSERT_EQ(bar->value(), expected);
            const double target = playback::seekTarget(player.inOut(), expected, bar->maximum());
            // The paused player's seek returns with the picture there: no key frame on the way.
            EXPECT_NEAR(enginePosition(), target, 1e-3);
            EXPECT_TRUE(waitUntil([&] { return framesOf(pictures) == before + 1; }, 3000));
            EXPECT_NEAR(settledPosition(), target, 1e-3);
            EXPECT_EQ(framesOf(pictures), before + 1);
        }
    }
}

TEST_F(PlayerControllerTest, CueMarkingStoresTheLastPositionReadAndEnablesExport) {
    const QString codigo = "00000005";
    browser->cellClicked(rowOf(codigo));
    controller->BtPlayClick();
    ASSERT_TRUE(waitUntil([&] { return controller->posicaoAtual() > 0.3; }));
    const QString parcial = panel.LblParcial()->text();

    double before = enginePosition();
    QTest::mouseClick(panel.BtCueIn(), Qt::LeftButton);
    const double in = stored("CUE_IN", codigo).toDouble();
    EXPECT_EQ(in, controller->cueIn());
    // The tick read it at most one period (plus a loaded machine's delay) before the click.
    EXPECT_LE(in, before + 1e-6);
    EXPECT_GT(in, before - 0.25);
    EXPECT_FALSE(panel.BtExportar()->isEnabled()) << "only the in point is set";
    EXPECT_EQ(panel.LblParcial()->text(), parcial);
    EXPECT_EQ(stored("INFO", codigo).toString(), inspector.verificaIngest(clipPath_));
    EXPECT_EQ(stored("FORMATO", codigo).toString(), inspector.padraoVideo());
    EXPECT_FALSE(inspector.padraoVideo().isEmpty());
    EXPECT_EQ(dm.sql_clips_pesquisa().field("CODIGO").asString(), codigo) << "the list is back on the clip";

    ASSERT_TRUE(waitUntil([&] { return controller->posicaoAtual() > in + 0.4; }));
    before = enginePosition();
    QTest::mouseClick(panel.btCueOut(), Qt::LeftButton);
    const double out = stored("CUE_OUT", codigo).toDouble();
    EXPECT_EQ(out, controller->cueOut());
    EXPECT_LE(out, before + 1e-6);
    EXPECT_GT(out, before - 0.25);
    EXPECT_EQ(stored("CUE_IN", codigo).toDouble(), in) << "the other cue keeps its value";
    EXPECT_TRUE(panel.BtExportar()->isEnabled());
    EXPECT_EQ(panel.LblParcial()->text(), shell::formataTempo(out - in));

    // An in point after the out point is stored as it is, and the partial length goes negative.
    ASSERT_TRUE(waitUntil([&] { return controller->posicaoAtual() > out + 0.3; }));
    QTest::mouseClick(panel.BtCueIn(), Qt::LeftButton);
    const double lateIn = stored("CUE_IN", codigo).toDouble();
    EXPECT_GT(lateIn, out);
    EXPECT_EQ(stored("CUE_OUT", codigo).toDouble(), out);
    EXPECT_EQ(panel.LblParcial()->text(), shell::formataTempo(out - lateIn));

    // A click on "Total" or "Parcial" forgets the working cues, not the stored ones or the texts.
    for (QLabel* label : {panel.LblDuracao(), panel.LblParcial()}) {
        controller->MarcaCue(1);
        ASSERT_GT(controller->cueOut(), 0.0);
        const QString shown = panel.LblParcial()->text();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(controller->cueIn(), 0.0) << label->objectName().toStdString();
        EXPECT_EQ(controller->cueOut(), 0.0) << label->objectName().toStdString();
        EXPECT_EQ(panel.LblParcial()->text(), shown);
        EXPECT_GT(stored("CUE_IN", codigo).toDouble(), 0.0);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PlayerControllerTest, AMissingClipPlaysTheLatestRecordingBetweenTheWorkingCues) {
    const QString missing = "00000009";
    browser->cellClicked(rowOf(missing));
    controller->BtPlayClick();
    EXPECT_EQ(player.itemCount(), 0) << "no file and no recording: nothing is loaded";
    EXPECT_EQ(panel.LblStatusPlay()->text(), "STOP");
    EXPECT_EQ(controller->arquivoAtual(), media_->filePath("missing.mkv"));

    // A recording exists; the clip with stored cues is opened, then the grid's current row moves to
    // the missing clip without a click (keyboard), so the working cues stay.
    desk.setArquivoGravacao(clipPath_);
    doubleClick("00000001");
    dm.sql_clips_pesquisa().setRecNo(rowOf(missing) + 1);
    controller->BtPlayClick();
    ASSERT_EQ(player.itemCount(), 1);
    EXPECT_EQ(player.item(0)->source(), desk.arquivoGravacao());
    EXPECT_DOUBLE_EQ(player.item(0)->times().in, 0.5);
    EXPECT_DOUBLE_EQ(player.item(0)->times().out, 2.0);
    EXPECT_EQ(panel.LblParcial()->text(), shell::formataTempo(1.5));
    EXPECT_EQ(dm.Sql_Clips().field("CODIGO").asString(), missing) << "the edit panel follows the list";
    ASSERT_TRUE(waitUntil([&] { return controller->posicaoAtual() > 0.6; }));
    EXPECT_EQ(panel.LblDuracao()->text(), shell::formataTempo(2.0)) << "the total runs to the out point";
}

TEST_F(PlayerControllerTest, AStreamClipWithoutAFileIsHandedToTheEngineAsWrittenAndCanBeExported) {
    const QString stream = "00000012";
    ASSERT_FALSE(QFile::exists(streamSource()));

    doubleClick(stream);
    EXPECT_EQ(player.itemCount(), 0) << "a double click plays only an existing file";
    EXPECT_EQ(panel.LblStatusPlay()->text(), "STOP");
    EXPECT_FALSE(panel.BtExportar()->isEnabled());

    QTest::mouseClick(panel.BtPlay(), Qt::LeftButton);
    ASSERT_EQ(player.itemCount(), 1);
    EXPECT_EQ(player.item(0)->source(), streamSource()) << "the text goes to the engine unchanged";
    EXPECT_EQ(controller->arquivoAtual(), streamSource());
    EXPECT_EQ(panel.LblStatusPlay()->text(), "PLAY");
    EXPECT_TRUE(TimerPlay.isActive());
    EXPECT_TRUE(panel.BtExportar()->isEnabled()) << "a stream clip can always be exported";
    EXPECT_EQ(dm.Sql_Clips().field("CODIGO").asString(), stream);

    // The tick runs over an item the engine cannot open without raising its error box.
    EXPECT_FALSE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 300));
    EXPECT_EQ(panel.TBPlay()->value(), 0);

    QTest::mouseClick(panel.BtStop(), Qt::LeftButton);
    EXPECT_EQ(panel.LblStatusPlay()->text(), "STOP");
    EXPECT_TRUE(panel.BtExportar()->isEnabled()) << "STOP keeps EXPORT for the stream row";

    // Back on a clip of another type, STOP takes EXPORT away again.
    browser->cellClicked(rowOf("00000005"));
    QTest::mouseClick(panel.BtStop(), Qt::LeftButton);
    EXPECT_FALSE(panel.BtExportar()->isEnabled());
}

TEST_F(PlayerControllerTest, CueMarkingOnAnEmptyCatalogueMakesNoClip) {
    // The clip plays, then the catalogue is emptied under it (another desk removed its clips).
    browser->cellClicked(rowOf("00000005"));
    controller->BtPlayClick();
    ASSERT_TRUE(waitUntil([&] { return controller->posicaoAtual() > 0.3; }));
    file.exec("delete from clips");
    dm.Sql_Clips().refresh();
    dm.sql_clips_pesquisa().refresh();
    ASSERT_TRUE(dm.Sql_Clips().isEmpty());

    for (QPushButton* button : {panel.BtCueIn(), panel.btCueOut()}) {
        SCOPED_TRACE(button->text().toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0) << "no clip without a code";
        EXPECT_EQ(dm.Sql_Clips().state(), data::Dataset::State::Browse);
    }
    EXPECT_FALSE(panel.BtExportar()->isEnabled());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PlayerControllerTest, AnInspectionLongerThanTheInfoColumnIsCutAsTheFileChoiceCutsIt) {
    browser->cellClicked(rowOf("00000005"));
    data::Dataset& clips = dm.Sql_Clips();
    const struct {
        const char* name;
        QString summary;
        QString stored;
    } rows[] = {
        {"fits", QString(255, 'a'), QString(255, 'a')},
        {"one too many", QString(256, 'b'), QString(255, 'b')},
        // A character outside the basic plane is never split across the cut.
        {"split pair", QString(254, 'c') + QString::fromUtf8("\U0001F3AC") + "d", QString(254, 'c')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        clips.edit();
        catalogue::storeInspection(clips, row.summary, "HD");
        clips.post();
        EXPECT_EQ(stored("INFO", "00000005").toString(), row.stored);
        EXPECT_EQ(stored("FORMATO", "00000005").toString(), "HD");
    }
}

}  // namespace
