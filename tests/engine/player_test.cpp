// The clip player on short files made with ffmpeg: playlist views, play/pause/stop, seeks, in and out
// points, the end-of-file event, the background, levels and the output format its consumers receive.

#include "engine/player/player.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/consumers/pipeline_consumer.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/consumers/writer.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/media/media_info.h"
#include "support/media_fixtures.h"
#include "support/wait.h"

namespace {

using testing_support::runTool;
using testing_support::waitUntil;

constexpr std::int64_t kPlayerCookie = 22222;
constexpr double kFrame = 1.0 / 25.0;  // the fixtures run at 25 frames per second

// Three seconds of ffmpeg's test picture at 160x120, 25 fps, with a 1 kHz tone peaking at -20 dBFS
// (amplitude 0.1) on both channels; every twelfth frame a key frame, so seeks must decode up to the
// frame asked for.
bool makeClip(const QString& path, bool withAudio, double seconds = 3.0) {
    QStringList arguments{
        "-v", "error", "-nostdin", "-y",
        "-f", "lavfi", "-i",       QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds)};
    if (withAudio)
        arguments
            << "-f"
            << "lavfi"
            << "-i"
            << QStringLiteral("aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=48000:d=%1").arg(seconds)
            << "-c:a"
            << "pcm_s16le";
    arguments << "-c:v"
              << "mpeg4"
              << "-g"
              << "12"
              << "-q:v"
              << "5" << path;
    const testing_support::ToolRun run = runTool("ffmpeg", arguments);
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

struct Event {
    std::int64_t cookie;
    QString name;
    QString detail;
};

class Recorder : public engine::EventSink {
public:
    void onEvent(std::int64_t cookie, const QString&, const QString& event, const QString& detail) override {
        std::lock_guard lock(mutex_);
        events_.push_back({cookie, event, detail});
    }
    int count(const char* name) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; }));
    }
    Event last(const char* name) const {
        std::lock_guard lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->name == name) return *it;
        return {};
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// A player as the main window makes it, at a small output format so the tests stay light, with its
// event recorder attached under the player's cookie, and the fixture files.
struct Desk {
    Desk() {
        player.setName("Video Player");
        player.setProperty(engine::kPropLoop, "false");
        player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
        player.addEventSink(events, kPlayerCookie);
    }
    QString clip(const char* name = "clip.mkv", bool withAudio = true) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!QFile::exists(path)) {
            EXPECT_TRUE(makeClip(path, withAudio)) << "ffmpeg could not make " << name;
        }
        return path;
    }
    double position() const { return player.currentPosition().seconds; }
    // Loads one file and plays it, as PLAY does.
    void playOnly(const QString& path, double in = 0.0, double out = 0.0) {
        player.remove(0, -1);
        player.add(path);
        player.item(0)->setInOut(in, out);
        player.setPosition(0, 0.0);
        ASSERT_TRUE(player.play());
    }

    QTemporaryDir dir{
        QDir(qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath())).filePath("player-XXXXXX")};
    engine::Player player;
    std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
};

std::uint64_t framesOf(const engine::Object& consumer) {
    return consumer.property(engine::kPropStatVideoFrames).toULongLong();
}
std::uint64_t audioOf(const engine::Object& consumer) {
    return consumer.property(engine::kPropStatAudioBuffers).toULongLong();
}

// True when `consumer` receives `more` video frames and audio buffers within the deadline.
bool keepsReceiving(const engine::Object& consumer, std::uint64_t more = 5) {
    const std::uint64_t frames = framesOf(consumer);
    const std::uint64_t audio = audioOf(consumer);
    return waitUntil(
        [&] { return framesOf(consumer) >= frames + more && audioOf(consumer) >= audio + more; });
}

bool near(QColor actual, QColor expected, int tolerance = 30) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST(Player, PlaylistListsRemovesAndDescribesItsItems) {
    Desk desk;
    const QString clip = desk.clip();
    const QString missing = desk.dir.filePath("gone.mkv");
    EXPECT_EQ(desk.player.itemCount(), 0);
    EXPECT_EQ(desk.player.currentPosition().item, -1);
    EXPECT_EQ(desk.player.add(clip), 0);
    EXPECT_EQ(desk.player.add(missing), 1);  // accepted: the failure comes when it is played
    EXPECT_EQ(desk.player.add(clip), 2);
    ASSERT_EQ(desk.player.itemCount(), 3);
    EXPECT_EQ(desk.player.item(3), nullptr);
    EXPECT_EQ(desk.player.item(-1), nullptr);

    const std::shared_ptr<engine::PlaylistItem> first = desk.player.item(0);
    EXPECT_EQ(first->source(), clip);
    EXPECT_NEAR(first->times().length, 3.0, 0.05);
    EXPECT_EQ(first->times().in, 0.0);
    EXPECT_EQ(first->times().out, 0.0);
    const std::optional<engine::MediaInfo> expected = testing_support::ffprobeInfo(clip);
    ASSERT_TRUE(expected.has_value());
    for (const char* name : engine::kMediaInfoProperties) {
        SCOPED_TRACE(name);
        EXPECT_EQ(first->property(name).toStdString(), expected->at(name));
    }
    EXPECT_EQ(first->property("file::info::no_such_value"), "");

    const std::shared_ptr<engine::PlaylistItem> gone = desk.player.item(1);
    EXPECT_EQ(gone->source(), missing);
    EXPECT_EQ(gone->times().length, 0.0);
    EXPECT_EQ(gone->property(engine::kInfoFormat), "");

    // In and out through the item's view and through the player's view of its current item.
    first->setInOut(1.5, 2.5);
    EXPECT_EQ(desk.player.inOut().in, 1.5);
    EXPECT_EQ(desk.player.inOut().out, 2.5);
    desk.player.setInOut(-1.0, 0.5);  // negative times count as 0
    EXPECT_EQ(first->times().in, 0.0);
    EXPECT_EQ(first->end(), 0.5);
    first->setInOut(2.0, 1.0);  // out not after in: the end of the file
    EXPECT_NEAR(first->end(), 3.0, 0.05);

    desk.player.remove(1, 1);
    ASSERT_EQ(desk.player.itemCount(), 2);
    EXPECT_EQ(desk.player.item(1)->source(), clip);
    EXPECT_EQ(gone->source(), missing);  // a view outlives its removal
    desk.player.remove(0, -1);
    EXPECT_EQ(desk.player.itemCount(), 0);
    EXPECT_FALSE(desk.player.setPosition(0, 0.0));

    // The inspection's use: one readable file, or nothing.
    EXPECT_TRUE(desk.player.setFileName(clip));
    ASSERT_EQ(desk.player.itemCount(), 1);
    EXPECT_EQ(desk.player.item(0)->property(engine::kInfoVideoWidth), "160");
    EXPECT_FALSE(desk.player.setFileName(missing));
    EXPECT_EQ(desk.player.itemCount(), 0);
    EXPECT_FALSE(desk.player.setFileName(QString()));
    // Nothing was played, so nothing was started.
    EXPECT_EQ(desk.player.state(), engine::kStateClosed);
}

TEST(Player, PlayRunsAndPauseHoldsThePosition) {
    Desk desk;
    desk.player.play();  // the empty playlist, as at creation
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    desk.playOnly(desk.clip());
    EXPECT_EQ(desk.player.state(), engine::kStateRunning);
    ASSERT_TRUE(waitUntil([&] { return desk.position() > 0.5; }));
    EXPECT_EQ(desk.player.currentPosition().item, 0);

    ASSERT_TRUE(desk.player.pause());
    EXPECT_EQ(desk.player.state(), engine::kStatePaused);
    const double held = desk.position();
    EXPECT_FALSE(waitUntil([&] { return std::abs(desk.position() - held) > 2 * kFrame; }, 400));

    ASSERT_TRUE(desk.player.play());
    EXPECT_EQ(desk.player.state(), engine::kStateRunning);
    ASSERT_TRUE(waitUntil([&] { return desk.position() > held + 0.3; }));
    EXPECT_EQ(desk.events->count(engine::kEventEof), 0);

    // A stopped player pauses on its current item at the position set.
    desk.player.stop();
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    EXPECT_EQ(desk.position(), 0.0);
    desk.player.setPosition(0, 1.2);
    ASSERT_TRUE(desk.player.pause());
    EXPECT_EQ(desk.player.state(), engine::kStatePaused);
    EXPECT_NEAR(desk.position(), 1.2, kFrame);
}

TEST(Player, EndOfFileIsRaisedOnceAtTheEndOrTheOutPoint) {
    struct Row {
        const char* name;
        double in;
        double out;
        double end;  // where playback stops
    };
    const Row rows[] = {
        {"whole file", 0.0, 0.0, 3.0},
        {"out point", 0.4, 1.2, 1.2},
        {"out not after in means the end", 2.2, 1.0, 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        desk.playOnly(desk.clip(), row.in, row.out);
        // Playback starts at the in point, and positions count from the start of the file.
        ASSERT_TRUE(waitUntil([&] { return desk.position() > 0.0; }));
        EXPECT_GE(desk.position(), row.in - kFrame);
        EXPECT_FALSE(desk.player.atEnd());
        ASSERT_TRUE(waitUntil([&] { return desk.events->count(engine::kEventEof) > 0; }, 6000));
        const Event eof = desk.events->last(engine::kEventEof);
        EXPECT_EQ(eof.cookie, kPlayerCookie);
        EXPECT_EQ(eof.name, "EOF");
        EXPECT_NEAR(desk.position(), row.end, 3 * kFrame);
        EXPECT_EQ(desk.player.state(), engine::kStatePaused);
        EXPECT_TRUE(desk.player.atEnd()) << "known to be at the end once the end is told";
        EXPECT_FALSE(waitUntil([&] { return desk.events->count(engine::kEventEof) > 1; }, 300));
        // Moved back, it is no longer at the end.
        ASSERT_TRUE(desk.player.setPosition(0, row.in));
        EXPECT_FALSE(desk.player.atEnd());
    }
}

TEST(Player, ItemsPlayInTurnAndEndOfFileFollowsTheLast) {
    Desk desk;
    const QString clip = desk.clip();
    desk.player.add(clip);
    desk.player.add(clip);
    desk.player.item(0)->setInOut(0.0, 0.4);
    desk.player.item(1)->setInOut(2.0, 2.4);
    ASSERT_TRUE(desk.player.play());
    ASSERT_TRUE(waitUntil([&] { return desk.player.currentPosition().item == 1; }, 3000));
    EXPECT_EQ(desk.events->count(engine::kEventEof), 0);
    ASSERT_TRUE(waitUntil([&] { return desk.events->count(engine::kEventEof) == 1; }, 3000));
    EXPECT_EQ(desk.player.currentPosition().item, 1);
    EXPECT_NEAR(desk.position(), 2.4, 3 * kFrame);

    // Removing the item that holds the position stops on the background.
    desk.player.remove(1, 1);
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    EXPECT_EQ(desk.player.currentPosition().item, 0);
}

TEST(Player, LoopStartsAgainFromTheInPointWithoutEndOfFile) {
    Desk desk;
    desk.player.setProperty(engine::kPropLoop, "true");
    desk.playOnly(desk.clip(), 1.0, 1.6);
    ASSERT_TRUE(waitUntil([&] { return desk.position() > 1.4; }));
    ASSERT_TRUE(waitUntil([&] { return desk.position() < 1.2; }, 3000));  // back to the in point
    EXPECT_GE(desk.position(), 1.0 - kFrame);
    ASSERT_TRUE(waitUntil([&] { return desk.position() > 1.4; }));
    EXPECT_EQ(desk.events->count(engine::kEventEof), 0);
    EXPECT_EQ(desk.player.state(), engine::kStateRunning);
}

TEST(Player, SeeksLandOnTheFrameAskedForWithinInAndOut) {
    Desk desk;
    desk.player.add(desk.clip());
    ASSERT_TRUE(desk.player.pause());
    struct Row {
        const char* name;
        double target;
        double expected;
    };
    // 1.84 s is frame 46, between key frames 36 and 48.
    const Row paused[] = {
        {"between key frames", 1.84, 1.84}, {"back to the start", 0.0, 0.0}, {"late", 2.72, 2.72}};
    for (const Row& row : paused) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(desk.player.seek(row.target));
        EXPECT_NEAR(desk.position(), row.expected, kFrame);
        EXPECT_EQ(desk.player.state(), engine::kStatePaused);
    }

    desk.player.setInOut(1.0, 2.0);
    const Row bounded[] = {{"before the in point", 0.2, 1.0}, {"after the out point", 2.6, 2.0}};
    for (const Row& row : bounded) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(desk.player.seek(row.target));
        EXPECT_NEAR(desk.position(), row.expected, kFrame);
    }

    // While playing, the position follows on from the target.
    desk.player.setInOut(0.0, 0.0);
    ASSERT_TRUE(desk.player.seek(0.0));
    ASSERT_TRUE(desk.player.play());
    ASSERT_TRUE(desk.player.seek(2.0));
    ASSERT_TRUE(waitUntil([&] { return desk.position() > 2.0 + kFrame; }))
        << desk.position() << " state " << desk.player.state();
    EXPECT_LT(desk.position(), 2.6);
}

TEST(Player, StopShowsColourBarsAndAnEmptyBackgroundIsBlack) {
    Desk desk;
    QWidget host;
    host.resize(280, 210);
    host.show();
    engine::Preview preview;
    preview.setWindow(&host);
    desk.player.play();
    preview.start(&desk.player);
    const auto pixel = [&](int seventh) {
        const QImage image = preview.widget()->grab().toImage();
        return image.pixelColor((2 * seventh + 1) * image.width() / 14, image.height() / 3);
    };
    // No background until the first stop: black.
    ASSERT_TRUE(waitUntil([&] { return framesOf(preview) > 3; }));
    EXPECT_TRUE(near(pixel(1), Qt::black, 8));

    desk.playOnly(desk.clip());
    ASSERT_TRUE(waitUntil([&] { return desk.position() > 0.3; }));
    EXPECT_TRUE(desk.player.setBackground(engine::kBackgroundColorBars));
    desk.player.stop();
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    // SMPTE bars at 75%: yellow second, blue last.
    ASSERT_TRUE(waitUntil([&] {
        return near(pixel(1), QColor(191, 191, 0)) && near(pixel(6), QColor(0, 0, 191));
    })) << pixel(1).name().toStdString()
        << " " << pixel(6).name().toStdString();

    EXPECT_FALSE(desk.player.setBackground("no such source"));
    EXPECT_TRUE(waitUntil([&] { return near(pixel(1), QColor(191, 191, 0)); }));
    EXPECT_TRUE(desk.player.setBackground(""));
    ASSERT_TRUE(waitUntil([&] { return near(pixel(1), Qt::black, 8); }));
}

// Criticals of GStreamer's video library while it lives: a picture mapped that is no buffer (any
// more), or copied between two layouts that do not match.
class VideoCriticals {
public:
    VideoCriticals()
        : handler_(g_log_set_handler("GStreamer-Video", G_LOG_LEVEL_CRITICAL, &VideoCriticals::onLog, this)) {
    }
    ~VideoCriticals() { g_log_remove_handler("GStreamer-Video", handler_); }
    int count() const { return count_.load(); }

private:
    static void onLog(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<VideoCriticals*>(self)->count_.fetch_add(1);
        ADD_FAILURE() << message;
    }
    guint handler_;
    std::atomic<int> count_{0};
};

TEST(Player, BackgroundChangedWhileItPlaysKeepsItsPicturesWhole) {
    // The export clears the background (and STOP sets the bars) while the background plays; at the
    // desk's full-size format the copy of each cached picture is long enough to be caught mid-change.
    Desk desk;
    desk.player.setVideoFormat(engine::kSideOutput, desk.player.videoFormatAt(engine::kSideOutput, 0));
    VideoCriticals criticals;
    engine::PipelineConsumer writer("videoconvert ! fakesink", "audioconvert ! fakesink");
    desk.player.start();
    writer.start(&desk.player);
    ASSERT_TRUE(keepsReceiving(writer, 2));
    for (int i = 0; i < 60 && criticals.count() == 0; ++i) {
        const std::uint64_t frames = framesOf(writer);
        // The same name twice, as the export and STOP repeat it, then the other one.
        const char* name = i % 2 == 0 ? engine::kBackgroundColorBars : "";
        ASSERT_TRUE(desk.player.setBackground(name));
        ASSERT_TRUE(desk.player.setBackground(name));
        ASSERT_TRUE(waitUntil([&] { return framesOf(writer) > frames; })) << "change " << i;
    }
    EXPECT_EQ(criticals.count(), 0);
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    EXPECT_TRUE(keepsReceiving(writer));
}

TEST(Player, ConsumersKeepReceivingThroughPauseStopAndItemChanges) {
    Desk desk;
    const QString withSound = desk.clip();
    const QString silent = desk.clip("silent.mkv", false);
    engine::PipelineConsumer writer("videoconvert ! fakesink", "audioconvert ! fakesink");
    auto writerEvents = std::make_shared<Recorder>();
    writer.addEventSink(writerEvents, 33333);
    desk.player.start();
    EXPECT_EQ(desk.player.state(), engine::kStateStopped);
    writer.start(&desk.player);
    EXPECT_TRUE(keepsReceiving(writer)) << "background";

    desk.playOnly(withSound);
    EXPECT_TRUE(keepsReceiving(writer)) << "playing";
    desk.player.pause();
    desk.player.play();
    EXPECT_TRUE(keepsReceiving(writer)) << "resumed";
    // Another item: a file without sound still gives the same layout, with silence.
    desk.playOnly(silent);
    EXPECT_TRUE(keepsReceiving(writer)) << "silent item";
    EXPECT_EQ(desk.player.audioTrackCount(), 0);
    desk.player.stop();
    EXPECT_TRUE(keepsReceiving(writer)) << "stopped";
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    EXPECT_EQ(writerEvents->count(engine::kEventError), 0);

    desk.player.close();
    EXPECT_EQ(desk.player.state(), engine::kStateClosed);
    EXPECT_EQ(desk.events->count(engine::kEventClosed), 1);
}

TEST(Player, AConsumerThatWritesRawBytesGetsPicturesInTheirPlainLayout) {
    // The decoder hands out pictures with rows of padding below them, described by their layout; an
    // output whose elements take the caps' layout on trust (here one writing each picture's bytes)
    // must still get exactly the plain picture, plane after plane.
    struct Row {
        const char* name;
        int code;
        int width;
        int height;
    };
    const Row rows[] = {
        {"VGA", engine::kVideoVga30, 640, 480},
        {"QVGA", engine::kVideoQvga2997, 320, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        desk.player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(row.code));
        const QString size = QStringLiteral("%1x%2").arg(row.width).arg(row.height);
        const QString clip = desk.dir.filePath("colour.mp4");
        const testing_support::ToolRun made =
            runTool("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                               QStringLiteral("color=c=0x2080C0:size=%1:rate=30:duration=2").arg(size),
                               "-c:v", "libx264", "-pix_fmt", "yuv420p", clip});
        ASSERT_TRUE(made.finished && made.exitCode == 0);
        const QString raw = desk.dir.filePath("reference.yuv");
        const testing_support::ToolRun decoded =
            runTool("ffmpeg", {"-v", "error", "-nostdin", "-y", "-i", clip, "-frames:v", "1", "-f",
                               "rawvideo", "-pix_fmt", "yuv420p", raw});
        ASSERT_TRUE(decoded.finished && decoded.exitCode == 0);
        QFile referenceFile(raw);
        ASSERT_TRUE(referenceFile.open(QIODevice::ReadOnly));
        const QByteArray reference = referenceFile.readAll();
        ASSERT_EQ(reference.size(), row.width * row.height * 3 / 2);

        const QString frames = desk.dir.filePath("frames");
        ASSERT_TRUE(QDir().mkpath(frames));
        engine::PipelineConsumer bytes(
            QStringLiteral("multifilesink sync=false location=\"%1/%05d.yuv\"").arg(frames), "");
        desk.playOnly(clip);
        bytes.start(&desk.player);
        ASSERT_TRUE(waitUntil([&] { return QDir(frames).entryList(QDir::Files).size() >= 10; }, 10000));
        bytes.close();
        const QStringList written = QDir(frames).entryList(QDir::Files, QDir::Name);
        // The last file may still have been written as the output closed.
        for (int i = 0; i + 1 < written.size(); ++i) {
            QFile file(QDir(frames).filePath(written[i]));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray picture = file.readAll();
            ASSERT_EQ(picture.size(), reference.size()) << written[i].toStdString();
            EXPECT_TRUE(picture == reference) << written[i].toStdString();
        }
    }
}

TEST(Player, SourcesThatCannotPlayReportAnErrorAndLeaveTheBackgroundRunning) {
    Desk desk;
    const QString written = desk.dir.filePath("written.raw");
    struct Row {
        const char* name;
        QString source;
        QString inReason;
    };
    const Row rows[] = {
        {"missing file", desk.dir.filePath("gone.mkv"), "gone.mkv"},
        {"not media", QDir(desk.dir.path()).filePath("."), "does not exist"},
        {"description that writes", QStringLiteral("videotestsrc ! filesink location=%1").arg(written),
         "refused"},
        {"description that does not parse", "videotestsrc ! no_such_element", "no_such_element"},
    };
    engine::PipelineConsumer consumer("videoconvert ! fakesink", "audioconvert ! fakesink");
    desk.player.start();
    consumer.start(&desk.player);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int errors = desk.events->count(engine::kEventError);
        desk.player.remove(0, -1);
        EXPECT_EQ(desk.player.add(row.source), 0);
        EXPECT_FALSE(desk.player.play());
        EXPECT_EQ(desk.events->count(engine::kEventError), errors + 1);
        EXPECT_TRUE(desk.events->last(engine::kEventError).detail.contains(row.inReason))
            << desk.events->last(engine::kEventError).detail.toStdString();
        EXPECT_EQ(desk.player.state(), engine::kStateStopped);
        EXPECT_TRUE(keepsReceiving(consumer));
    }
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(desk.events->count(engine::kEventEof), 0);
}

TEST(Player, SourceTextsAreHandedToTheEngineUnchanged) {
    Desk desk;
    struct Row {
        const char* name;
        QString source;
    };
    const Row rows[] = {
        {"file URI", QUrl::fromLocalFile(desk.clip()).toString()},
        {"pipeline description",
         "videotestsrc num-buffers=15 ! video/x-raw,width=64,height=48,framerate=30/1 ! videoconvert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int eofs = desk.events->count(engine::kEventEof);
        desk.playOnly(row.source, row.name == std::string("file URI") ? 2.6 : 0.0);
        EXPECT_EQ(desk.player.item(0)->source(), row.source);
        EXPECT_TRUE(waitUntil([&] { return desk.events->count(engine::kEventEof) == eofs + 1; }, 4000));
    }
    EXPECT_EQ(desk.events->count(engine::kEventError), 0)
        << desk.events->last(engine::kEventError).detail.toStdString();
}

TEST(Player, LevelOfTheItemReadsItsTone) {
    Desk desk;
    EXPECT_EQ(desk.player.audioTrackCount(), 0);
    EXPECT_THROW(desk.player.audioTrack(-1), engine::Error);
    desk.playOnly(desk.clip());
    ASSERT_TRUE(waitUntil([&] { return desk.player.audioTrackCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return desk.player.audioTrack(0).levelDb > -30.0f; }));
    const engine::AudioTrackLevel level = desk.player.audioTrack(0);
    EXPECT_NEAR(level.levelDb, -20.0f, 1.0f);
    EXPECT_EQ(level.name, "clip.mkv");
    ASSERT_EQ(level.channelsDb.size(), 2u);
    EXPECT_THROW(desk.player.audioTrack(1), engine::Error);
    desk.player.stop();
    EXPECT_EQ(desk.player.audioTrackCount(), 0);
}

TEST(Player, OutputFormatChosenByPositionIsWhatConsumersReceive) {
    Desk desk;
    EXPECT_EQ(desk.player.videoFormatCount(engine::kSideInput), 0);
    EXPECT_EQ(desk.player.audioFormatCount(engine::kSideInput), 0);
    EXPECT_THROW(desk.player.setVideoFormat(engine::kSideInput, *engine::videoFormatByCode(15)),
                 engine::Error);
    ASSERT_EQ(desk.player.videoFormatCount(engine::kSideOutput),
              static_cast<int>(engine::videoFormatTable().size()));
    EXPECT_EQ(desk.player.videoFormatAt(engine::kSideOutput, 0).code, engine::kVideo1080i2997);
    EXPECT_THROW(desk.player.videoFormatAt(engine::kSideOutput, desk.player.videoFormatCount(1)),
                 engine::Error);

    const auto positionOf = [&](int code) {
        for (int i = 0; i < desk.player.videoFormatCount(engine::kSideOutput); ++i)
            if (desk.player.videoFormatAt(engine::kSideOutput, i).code == code) return i;
        return -1;
    };
    desk.playOnly(desk.clip());
    struct Row {
        const char* name;
        int code;
        int width;
        int height;
        int channels;
        int audioCode;
    };
    const Row rows[] = {
        {"VGA, stereo", engine::kVideoVga30, 640, 480, 2, engine::kAudio48k16Stereo},
        {"QVGA, 8 channels", engine::kVideoQvga2997, 320, 240, 8, engine::kAudio48k16Ch8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int index = positionOf(row.code);
        ASSERT_GE(index, 0);
        desk.player.setVideoFormat(engine::kSideOutput,
                                   desk.player.videoFormatAt(engine::kSideOutput, index));
        for (int i = 0; i < desk.player.audioFormatCount(engine::kSideOutput); ++i)
            if (desk.player.audioFormatAt(engine::kSideOutput, i).code == row.audioCode)
                desk.player.setAudioFormat(engine::kSideOutput,
                                           desk.player.audioFormatAt(engine::kSideOutput, i));
        int current = -1;
        EXPECT_EQ(desk.player.currentVideoFormat(engine::kSideOutput, &current).code, row.code);
        EXPECT_EQ(current, index);
        EXPECT_EQ(desk.player.state(), engine::kStateRunning);  // playback goes on in the new format

        // A consumer that takes only this size and channel count runs; one that wants another fails.
        engine::PipelineConsumer fits(
            QStringLiteral("capsfilter caps=video/x-raw,width=%1,height=%2 ! fakesink")
                .arg(row.width)
                .arg(row.height),
            QStringLiteral("capsfilter caps=audio/x-raw,channels=%1 ! fakesink").arg(row.channels));
        engine::PipelineConsumer other(
            QStringLiteral("capsfilter caps=video/x-raw,width=%1 ! fakesink").arg(row.width + 2), "");
        auto fitsEvents = std::make_shared<Recorder>();
        auto otherEvents = std::make_shared<Recorder>();
        fits.addEventSink(fitsEvents, 1);
        other.addEventSink(otherEvents, 2);
        fits.start(&desk.player);
        other.start(&desk.player);
        EXPECT_TRUE(keepsReceiving(fits));
        EXPECT_EQ(fitsEvents->count(engine::kEventError), 0)
            << fitsEvents->last(engine::kEventError).detail.toStdString();
        EXPECT_TRUE(waitUntil([&] { return otherEvents->count(engine::kEventError) == 1; }));
    }
}

// Frames that tell themselves apart, for the seek tests: three seconds of ffmpeg's moving test picture at
// 320x240 (the output size, so the player changes no pixel of the picture), 25 frames per second,
// H.264 with a key frame every 25 frames and three B-frames between the others (every other B-frame
// is used for reference by none). A black strip over the top 40 rows carries the frame number: a
// white 40x40 box for every set bit, lowest bit on the left.
constexpr int kGop = 25;
constexpr int kBitsWidth = 320;
constexpr int kBitsHeight = 240;

bool makeNumberedClip(const QString& path) {
    QString filter = QStringLiteral(
        "testsrc2=size=320x240:rate=25:duration=3,drawbox=x=0:y=0:w=320:h=40:color=black:t=fill");
    for (int bit = 0; bit < 7; ++bit)
        filter += QStringLiteral(",drawbox=x=%1:y=0:w=40:h=40:color=white:t=fill:enable='mod(floor(n/%2),2)'")
                      .arg(40 * bit)
                      .arg(1 << bit);
    const testing_support::ToolRun run =
        runTool("ffmpeg", {"-v",        "error",    "-nostdin",
                           "-y",        "-f",       "lavfi",
                           "-i",        filter,     "-f",
                           "lavfi",     "-i",       "sine=frequency=1000:sample_rate=48000:duration=3",
                           "-c:v",      "libx264",  "-preset",
                           "veryfast",  "-g",       QString::number(kGop),
                           "-bf",       "3",        "-x264-params",
                           "b-adapt=0", "-pix_fmt", "yuv420p",
                           "-c:a",      "aac",      "-shortest",
                           path});
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

// The luma of every frame of `path` as ffmpeg's own decoder gives it: the reference for exact pictures.
QByteArray referenceLuma(const QString& path, const QString& raw) {
    const testing_support::ToolRun run = runTool("ffmpeg", {"-v", "error", "-nostdin", "-y", "-i", path, "-f",
                                                            "rawvideo", "-pix_fmt", "yuv420p", raw});
    QFile file(raw);
    if (!run.finished || run.exitCode != 0 || !file.open(QIODevice::ReadOnly)) return {};
    QByteArray luma;
    const int plane = kBitsWidth * kBitsHeight;
    while (!file.atEnd()) {
        const QByteArray frame = file.read(plane * 3 / 2);
        if (frame.size() < plane) break;
        luma += frame.left(plane);
    }
    return luma;
}

// Every picture the player hands its consumers, kept as a file by a consumer of its own (frames at
// the output size, in the order they come, laid out as UYVY whatever the player delivers).
struct FrameCapture {
    explicit FrameCapture(const QString& folder)
        : dir(folder),
          consumer(QStringLiteral("videoconvert ! video/x-raw,format=UYVY ! multifilesink sync=false "
                                  "location=\"%1/%05d.uyvy\"")
                       .arg(folder),
                   "") {}

    QStringList files() const {
        QStringList names = QDir(dir).entryList({"*.uyvy"}, QDir::Files, QDir::Name);
        for (QString& name : names) name = QDir(dir).filePath(name);
        return names;
    }
    int count() const { return static_cast<int>(files().size()); }
    static QByteArray luma(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) return {};
        const QByteArray uyvy = in.readAll();
        if (uyvy.size() != kBitsWidth * kBitsHeight * 2) return {};
        QByteArray y(kBitsWidth * kBitsHeight, '\0');
        for (int i = 0; i < y.size(); ++i) y[i] = uyvy[2 * i + 1];
        return y;
    }
    static int number(const QByteArray& luma) {
        if (luma.isEmpty()) return -1;
        int n = 0;
        for (int bit = 0; bit < 7; ++bit)
            if (static_cast<unsigned char>(luma[20 * kBitsWidth + 40 * bit + 20]) > 128) n |= 1 << bit;
        return n;
    }
    // Frame numbers of the pictures from the `from`-th on.
    std::vector<int> numbers(int from = 0) const {
        std::vector<int> result;
        const QStringList all = files();
        for (int i = from; i < all.size(); ++i) result.push_back(number(luma(all[i])));
        return result;
    }
    int last() const {
        const QStringList all = files();
        return all.isEmpty() ? -1 : number(luma(all.back()));
    }

    QString dir;
    engine::PipelineConsumer consumer;
};

double frameTime(int frame) { return (frame + 0.5) / 25.0; }

// A player paused on the numbered clip, with a capture of what it hands out and ffmpeg's frames.
// The numbered clip and its reference frames, made once for the test process.
struct NumberedClip {
    NumberedClip() {
        path = dir.filePath("numbered.mp4");
        made = makeNumberedClip(path);
        reference = referenceLuma(path, dir.filePath("reference.yuv"));
    }
    QTemporaryDir dir{
        QDir(qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath())).filePath("numbered-XXXXXX")};
    QString path;
    bool made = false;
    QByteArray reference;
};

const NumberedClip& numberedClip() {
    static const NumberedClip clip;
    return clip;
}

struct SeekDesk : Desk {
    SeekDesk()
        : clipPath(numberedClip().path), made(numberedClip().made), reference(numberedClip().reference) {
        QDir(dir.path()).mkdir("frames");
        capture = std::make_unique<FrameCapture>(dir.filePath("frames"));
    }
    QByteArray referenceFrame(int frame) const {
        const int plane = kBitsWidth * kBitsHeight;
        return reference.mid(frame * plane, plane);
    }
    // True when the capture's newest picture is `frame`, pixel for pixel as ffmpeg decodes it.
    bool showsExactly(int frame) const {
        const QStringList all = capture->files();
        return !all.isEmpty() && FrameCapture::luma(all.back()) == referenceFrame(frame);
    }
    void open(bool paused, double at) {
        player.add(clipPath);
        player.setPosition(0, at);
        ASSERT_TRUE(paused ? player.pause() : player.play());
        capture->consumer.start(&player);
    }

    QString clipPath;
    bool made = false;
    QByteArray reference;
    std::unique_ptr<FrameCapture> capture;
};

TEST(Player, ExactSeeksShowTheFrameAskedForPixelForPixel) {
    SeekDesk desk;
    ASSERT_TRUE(desk.made) << "ffmpeg could not make the numbered clip";
    ASSERT_EQ(desk.reference.size(), 75 * kBitsWidth * kBitsHeight);
    desk.open(true, 0.0);
    struct Row {
        const char* name;
        int frame;
    };
    // Between key frames the decoder starts at the key frame before; pictures on the way that nothing
    // refers to are left out, and the picture shown must still be the decoder's own.
    const Row rows[] = {{"late in the first group", 23}, {"key frame", 25},
                        {"just after a key frame", 26},  {"middle of a group", 38},
                        {"back to the start", 0},        {"last frame", 74},
                        {"one before a key frame", 49}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(desk.player.seek(frameTime(row.frame)));
        EXPECT_TRUE(waitUntil([&] { return desk.capture->last() == row.frame; }, 3000))
            << "shows frame " << desk.capture->last();
        EXPECT_TRUE(desk.showsExactly(row.frame));
        // Positions count from where the seek landed, inside the frame shown.
        EXPECT_NEAR(desk.position(), frameTime(row.frame), 1e-3);
    }
}

TEST(Player, ScrubShowsAKeyFrameAtOnceAndSettlesOnTheExactFrame) {
    struct Row {
        const char* name;
        bool paused;
        double from;            // where the player stands before the bar moves
        std::vector<int> drag;  // the frames the bar passes, in turn, as fast as the program can
        int firstKey;           // the first picture after the bar change: the key frame before the first
    };
    const Row rows[] = {
        {"paused, late in a group", true, 0.0, {20}, 0},
        {"paused, early in a group", true, 0.0, {29}, 25},
        {"paused, a drag", true, 2.5, {61, 55, 47, 40, 33, 18, 9}, 50},
        {"paused, on a key frame", true, 0.0, {50}, 50},
        {"playing, late in a group", false, 2.0, {24}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SeekDesk desk;
        ASSERT_TRUE(desk.made) << "ffmpeg could not make the numbered clip";
        desk.open(row.paused, row.from);
        if (!row.paused) {
            ASSERT_TRUE(waitUntil([&] { return desk.capture->last() > 50; }));
        }
        const int before = desk.capture->count();
        for (const int frame : row.drag)
            ASSERT_TRUE(desk.player.seek(frameTime(frame), engine::SeekMode::Scrub));
        const int target = row.drag.back();

        // The exact frame follows by itself.
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::vector<int> seen = desk.capture->numbers(before);
                return std::find(seen.begin(), seen.end(), target) != seen.end();
            },
            3000))
            << "never showed frame " << target;
        std::vector<int> seen = desk.capture->numbers(before);
        if (!row.paused) {
            // Playback going on at the old place (past frame 50) until the new picture comes.
            seen.erase(seen.begin(), std::find_if(seen.begin(), seen.end(), [](int n) { return n < 50; }));
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), row.firstKey);
        const auto exact = std::find(seen.begin(), seen.end(), target);
        if (row.paused) {
            // Paused, only key frames show on the way, and the exact frame stays.
            for (auto it = seen.begin(); it != exact; ++it) EXPECT_EQ(*it % kGop, 0) << "frame " << *it;
            // A key frame that is the exact frame is not sought twice.
            if (target % kGop == 0) {
                EXPECT_EQ(seen.size(), 1u);
            }
            EXPECT_TRUE(desk.showsExactly(target));
            EXPECT_FALSE(waitUntil([&] { return desk.capture->last() != target; }, 300));
            EXPECT_NEAR(desk.position(), frameTime(target), 1e-3);
        } else {
            // Playing, the key frame plays on until the exact frame comes: a jump, not playback
            // running into it; from there playback goes on.
            ASSERT_NE(exact, seen.begin());
            EXPECT_LT(*(exact - 1), target - 1);
            EXPECT_TRUE(waitUntil([&] { return desk.position() > (target + 5) / 25.0; }));
            EXPECT_EQ(desk.player.state(), engine::kStateRunning);
        }
        EXPECT_EQ(desk.events->count(engine::kEventEof), 0);
    }
}

TEST(Player, AnExactSeekEndsAScrub) {
    SeekDesk desk;
    ASSERT_TRUE(desk.made) << "ffmpeg could not make the numbered clip";
    desk.open(true, 0.0);
    ASSERT_TRUE(desk.player.seek(frameTime(20), engine::SeekMode::Scrub));
    ASSERT_TRUE(desk.player.seek(frameTime(62)));
    EXPECT_TRUE(waitUntil([&] { return desk.capture->last() == 62; }, 3000));
    // Nothing of the scrub comes after.
    EXPECT_FALSE(waitUntil([&] { return desk.capture->last() != 62; }, 500)) << desk.capture->last();
    EXPECT_TRUE(desk.showsExactly(62));
}

// The export: a writer started on the player records the segment the player plays, and the end of the
// segment is where the program closes it.
TEST(Player, WriterRecordsTheSegmentThePlayerPlays) {
    Desk desk;
    const QString clip = desk.clip();
    const QString exported = desk.dir.filePath("export.avi");
    desk.player.add(clip);
    desk.player.setBackground(engine::kBackgroundColorBars);
    desk.player.stop();
    desk.player.item(0)->setInOut(1.0, 2.0);
    desk.player.setBackground("");
    desk.player.setProperty(engine::kPropActiveFrc, "false");
    desk.player.setProperty(engine::kPropPreviewDropFrames, "true");
    engine::Writer writer;
    writer.setOutput(exported, "");
    writer.start(&desk.player);
    desk.player.setPosition(0, 0.0);
    ASSERT_TRUE(desk.player.play());
    ASSERT_TRUE(waitUntil([&] { return desk.events->count(engine::kEventEof) == 1; }, 5000));
    writer.close();

    const testing_support::ToolRun probe = runTool(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", exported});
    ASSERT_TRUE(probe.finished && probe.exitCode == 0);
    // The writer's timeline starts when it joins, a moment before the player has opened the file.
    EXPECT_NEAR(QString::fromLatin1(probe.output).trimmed().toDouble(), 1.0, 0.25);
}

}  // namespace
