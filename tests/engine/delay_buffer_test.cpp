// The live source's time-delay buffer on the built-in test pattern, whose frame stamp tells which
// moment of the source every recorded picture shows: recordings from the past, a delay point moved
// during a recording, the clamping of the delay, the buffer file's life, and a disk that fills.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the sanitizer runtime; the compiler ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gst/gst.h>

#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/consumers/writer.h"
#include "engine/sources/live_source.h"
#include "slow_elements.h"
#include "support/frame_stamp.h"
#include "support/media_fixtures.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using engine_testing::SlowElements;
using testing_support::fileStamps;
using testing_support::runTool;
using testing_support::waitUntil;

constexpr double kRate = 30000.0 / 1001.0;

double number(const engine::Object& object, const char* name) { return object.property(name).toDouble(); }

double videoTime(const engine::Writer& writer) { return number(writer, engine::kPropStatVideoTime); }

void switchOn(engine::LiveSource& source, const QString& path) {
    source.setProperty(engine::kPropDelayQuality, "80");
    source.setProperty(engine::kPropDelayEnabled, "true");
    source.setProperty(engine::kPropDelayLivePreview, "false");
    source.setProperty(engine::kPropDelayBufferPath, path);
    source.setProperty(engine::kPropDelayBufferSizeMem, "100M");
}

bool waitForBuffered(const engine::LiveSource& source, double seconds) {
    return waitUntil([&] { return number(source, engine::kPropDelayAvailable) >= seconds; },
                     static_cast<int>(seconds * 1000) + 20000);
}

// The frame the live source captured last: its stamp, as the live picture shows it now.
std::int64_t liveFrame(const engine::LiveSource& source) {
    return source.property(engine::kPropStatVideoFrames).toLongLong() - 1;
}

// Places where the stamps of consecutive pictures do not follow on by one.
std::vector<std::pair<std::size_t, std::int64_t>> breaks(const std::vector<std::int64_t>& stamps) {
    std::vector<std::pair<std::size_t, std::int64_t>> found;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] != stamps[i - 1] + 1) found.emplace_back(i, stamps[i] - stamps[i - 1]);
    return found;
}

// The breaks a busy machine may leave in a recording from the past: two for each picture the buffer
// let go since it went on (the picture beside it shown twice, then a skip past its moment), and one
// for each picture the writer's frame rate lock repeated or skipped.
struct Allowance {
    std::int64_t letGo = 0, repeated = 0, skipped = 0;
    std::size_t breaks() const { return static_cast<std::size_t>(2 * letGo + repeated + skipped); }
};

std::ostream& operator<<(std::ostream& out, const Allowance& a) {
    return out << a.letGo << " pictures let go, " << a.repeated << " repeated, " << a.skipped << " skipped";
}

Allowance allowance(const engine::LiveSource& source, const engine::Writer& writer) {
    return {source.property(engine::kPropStatDelayDropped).toLongLong(),
            writer.property(engine::kPropStatVideoFramesRepeated).toLongLong(),
            writer.property(engine::kPropStatVideoFramesSkipped).toLongLong()};
}

// The breaks that are moves of the delay point: far more than a picture or two.
std::vector<std::pair<std::size_t, std::int64_t>> moves(const std::vector<std::int64_t>& stamps) {
    std::vector<std::pair<std::size_t, std::int64_t>> found;
    for (const auto& jump : breaks(stamps))
        if (std::abs(jump.second - 1) > 10) found.push_back(jump);
    return found;
}

struct Sound {
    double seconds = 0;
    double meanVolume = -200;  // dB
};

// The tone's length and loudness as ffmpeg decodes them (48 kHz stereo).
Sound soundOf(const QString& path) {
    Sound sound;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg",
                 {"-nostdin", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"});
    if (ffmpeg.waitForFinished(60000)) {
        const QRegularExpression mean("mean_volume: (-?[0-9.]+) dB");
        const QString text = QString::fromUtf8(ffmpeg.readAll());
        const auto match = mean.match(text);
        if (match.hasMatch()) sound.meanVolume = match.captured(1).toDouble();
        const auto samples = QRegularExpression("n_samples: ([0-9]+)").match(text);
        if (samples.hasMatch()) sound.seconds = samples.captured(1).toDouble() / 2 / 48000;
    }
    return sound;
}

double fileSeconds(const QString& path) {
    const auto run = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         "stream=duration", "-of", "csv=p=0", path});
    return QString::fromUtf8(run.output).trimmed().toDouble();
}

// With ten seconds buffered and the delay at five, a recording starts five seconds in the past, lasts
// what was recorded and has its sound; moving the delay point while recording jumps once each time
// and leaves no other gap or repeat but those of pictures the buffer let go on a busy machine.
TEST(DelayBuffer, RecordsFromThePastAndFollowsTheDelayPoint) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    switchOn(*source, dir.filePath("TimeDelay/live.sbe"));
    ASSERT_TRUE(waitForBuffered(*source, 10.0));
    source->setProperty(engine::kPropDelayTime, "5");
    EXPECT_EQ(source->property(engine::kPropDelayTime), "5");

    engine::Writer writer;
    const QString past = dir.filePath("past.avi");
    writer.setOutput(past, QString());
    // REC is the time the writer's start takes: the live frame before it and after it.
    const std::int64_t liveBeforeRec = liveFrame(*source);
    writer.start(source.get());
    const std::int64_t liveAfterRec = liveFrame(*source);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 3.0; }, 20000));
    writer.close();
    const double recorded = videoTime(writer);

    const std::vector<std::int64_t> stamps = fileStamps(past);
    ASSERT_FALSE(stamps.empty());
    const double back = 5 * kRate;
    EXPECT_GE(static_cast<double>(stamps.front()), liveBeforeRec - back - 2.0);
    EXPECT_LE(static_cast<double>(stamps.front()), liveAfterRec - back + 2.0)
        << "live " << liveBeforeRec << " to " << liveAfterRec << ", first recorded " << stamps.front();
    const Allowance busy = allowance(*source, writer);
    EXPECT_LE(breaks(stamps).size(), busy.breaks()) << busy;
    // STOP comes at the first tick past 3 s: the file is as long as what the writer took.
    EXPECT_NEAR(recorded, 3.0, 0.35);
    EXPECT_NEAR(fileSeconds(past), recorded, 0.1);
    const Sound sound = soundOf(past);
    EXPECT_NEAR(sound.seconds, recorded, 0.1);
    EXPECT_GT(sound.meanVolume, -40.0) << "the delayed sound is the tone, not silence";

    // Five seconds back, then two (a jump forward), then four (a jump back).
    const QString moved = dir.filePath("moved.avi");
    writer.setOutput(moved, QString());
    writer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 1.0; }, 20000));
    source->setProperty(engine::kPropDelayTime, "2");
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 2.0; }, 20000));
    source->setProperty(engine::kPropDelayTime, "4");
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 3.0; }, 20000));
    writer.close();
    const double movedLength = videoTime(writer);

    const std::vector<std::int64_t> movedStamps = fileStamps(moved);
    const auto jumps = moves(movedStamps);
    ASSERT_EQ(jumps.size(), 2u) << "one jump per move of the delay point";
    const Allowance movedBusy = allowance(*source, writer);
    RecordProperty("pictures_let_go", static_cast<int>(movedBusy.letGo));
    RecordProperty("pictures_repeated", static_cast<int>(movedBusy.repeated));
    RecordProperty("pictures_skipped", static_cast<int>(movedBusy.skipped));
    EXPECT_LE(breaks(movedStamps).size(), 2 + movedBusy.breaks()) << movedBusy;
    EXPECT_NEAR(static_cast<double>(jumps[0].second), 1 + 3 * kRate, 2.0);
    EXPECT_NEAR(static_cast<double>(jumps[1].second), 1 - 2 * kRate, 2.0);
    EXPECT_GE(jumps[0].first, 25u);
    EXPECT_NEAR(fileSeconds(moved), movedLength, 0.1);
    EXPECT_NEAR(static_cast<double>(movedStamps.size()), movedLength * kRate, 1.5) << "one picture per frame";
}

// A delay below zero is real time, and one beyond what is held is the oldest moment held.
TEST(DelayBuffer, ClampsTheDelayToWhatIsHeld) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    switchOn(*source, dir.filePath("live.sbe"));
    ASSERT_TRUE(waitForBuffered(*source, 2.0));
    struct Case {
        const char* sent;
        double lowest, highest;  // the delay read back
    } cases[] = {{"-3", 0, 0}, {"1", 1, 1}, {"1000", 2, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        source->setProperty(engine::kPropDelayTime, c.sent);
        const double delay = number(*source, engine::kPropDelayTime);
        EXPECT_GE(delay, c.lowest);
        EXPECT_LE(delay, std::min(c.highest, number(*source, engine::kPropDelayAvailable) + 1));
    }
    EXPECT_FALSE(source->setProperty(engine::kPropDelayAvailable, "5")) << "a reading, not a setting";
}

// The engine makes the buffer's folder, and the file goes when the buffer is switched off or the
// source is released; the pictures reach the ring file, not only the memory.
TEST(DelayBuffer, OwnsItsFileFromSwitchOnToSwitchOff) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Storage/TimeDelay/live.sbe");
    {
        auto source = makeTestSource();
        source->start();
        switchOn(*source, path);
        ASSERT_TRUE(waitForBuffered(*source, 1.0));
        EXPECT_TRUE(QFileInfo(path).size() > 0);
        source->setProperty(engine::kPropDelayEnabled, "false");
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(number(*source, engine::kPropDelayAvailable), 0.0);

        // On again with a memory of nothing: every delayed picture comes from the file.
        source->setProperty(engine::kPropDelayBufferSizeMem, "0");
        source->setProperty(engine::kPropDelayEnabled, "true");
        ASSERT_TRUE(waitForBuffered(*source, 3.0));
        source->setProperty(engine::kPropDelayTime, "2");
        engine::Writer writer;
        const QString file = dir.filePath("from_disk.avi");
        writer.setOutput(file, QString());
        const std::int64_t liveBeforeRec = liveFrame(*source);
        writer.start(source.get());
        const std::int64_t liveAfterRec = liveFrame(*source);
        ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 1.0; }, 20000));
        writer.close();
        const std::vector<std::int64_t> stamps = fileStamps(file);
        ASSERT_FALSE(stamps.empty());
        EXPECT_GE(static_cast<double>(stamps.front()), liveBeforeRec - 2 * kRate - 2.0);
        EXPECT_LE(static_cast<double>(stamps.front()), liveAfterRec - 2 * kRate + 2.0);
        // Only the breaks of pictures a busy machine made the buffer or the writer let go.
        const Allowance busy = allowance(*source, writer);
        EXPECT_LE(breaks(stamps).size(), busy.breaks()) << busy;
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path)) << "removed when the source goes";
}

// The stamp of the picture a preview shows now; -1 when it cannot be read.
std::int64_t shownStamp(engine::Preview& preview) {
    const QImage image = preview.widget()->grab().toImage();
    if (image.width() < 64 || image.height() < 8) return -1;
    unsigned char blocks[32];
    for (int i = 0; i < 32; ++i)
        blocks[i] = static_cast<unsigned char>(qGray(image.pixel((2 * i + 1) * image.width() / 64, 2)));
    return testing_support::stampFromBlocks(blocks);
}

// The live picture follows real time or the delay, as chosen, while a writer takes the delay.
TEST(DelayBuffer, PreviewShowsRealTimeOrTheDelayAsChosen) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    QWidget host;
    host.resize(320, 240);
    host.show();
    engine::Preview preview;
    preview.setWindow(&host);
    source->start();
    preview.start(source.get());
    switchOn(*source, dir.filePath("live.sbe"));
    ASSERT_TRUE(waitForBuffered(*source, 3.5));
    source->setProperty(engine::kPropDelayTime, "3");
    struct Case {
        const char* livePreview;
        double lag;  // frames behind the live source
    } cases[] = {{"true", 0}, {"false", 3 * kRate}, {"true", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.livePreview);
        source->setProperty(engine::kPropDelayLivePreview, c.livePreview);
        std::int64_t shown = -1, live = -1;
        const bool follows = waitUntil(
            [&] {
                shown = shownStamp(preview);
                live = liveFrame(*source);
                return shown >= 0 && std::abs(static_cast<double>(live - shown) - c.lag) <= 8;
            },
            10000);
        EXPECT_TRUE(follows) << "live " << live << ", shown " << shown;
    }
}

int openDescriptors() {
    return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

// This process's resident memory, in kB. Under AddressSanitizer freed blocks wait in its quarantine
// (so that a late use is caught) and resident memory grows by design; there the heap still in use is
// measured instead (the ring's pages are heap blocks).
qint64 residentKb() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
#endif
}

// Switched on and off a hundred times on a running source, with a picture through each time: the
// open descriptors end as they were, memory stays level and no buffer file is left.
TEST(DelayBuffer, HundredSwitchesLeaveNothingBehind) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    const QString path = dir.filePath("TimeDelay/live.sbe");
    switchOn(*source, path);
    ASSERT_TRUE(waitForBuffered(*source, 0.2));
    source->setProperty(engine::kPropDelayEnabled, "false");
    // Descriptors and memory are compared from the tenth switch on: by then the compressor, built on
    // the first picture, has surely started, and the allocator has settled. A picture left behind at
    // each switch would add more than a megabyte over the ninety that follow.
    int before = -1;
    qint64 settledKb = -1;
    for (int i = 0; i < 100; ++i) {
        if (i == 10) {
            before = openDescriptors();
            settledKb = residentKb();
        }
        source->setProperty(engine::kPropDelayEnabled, "true");
        ASSERT_TRUE(waitUntil([&] { return number(*source, engine::kPropDelayAvailable) > 0; }, 10000)) << i;
        source->setProperty(engine::kPropDelayEnabled, "false");
    }
    const qint64 grownKb = residentKb() - settledKb;
    EXPECT_LT(grownKb, 1024) << "resident memory grew by " << grownKb << " kB over ninety switches";
    const int after = openDescriptors();
    EXPECT_LE(after, before);
    if (after > before) {
        QStringList targets;
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
            targets << fd.symLinkTarget();
        targets.sort();
        targets.removeDuplicates();
        ADD_FAILURE() << targets.join(", ").toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(source->state(), engine::kStateRunning);
}

// A mounted tmpfs, unmounted when the test ends; empty when this machine does not allow mounting.
struct SmallDisk {
    explicit SmallDisk(const QString& folder, const QString& size) : path(folder) {
        QDir().mkpath(folder);
        const auto run = runTool("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder}, 10000);
        mounted = run.finished && run.exitCode == 0;
    }
    ~SmallDisk() {
        if (mounted) runTool("umount", {"-l", path}, 10000);
    }
    QString path;
    bool mounted = false;
};

// The buffer's folder on a small disk that fills up: the live picture and a recording go on, and the
// buffer holds less than the time it has been on.
TEST(DelayBuffer, FullDiskShortensTheBufferAndStopsNothing) {
    QTemporaryDir dir;
    SmallDisk disk(dir.filePath("small"), "1m");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights)";

    auto source = makeTestSource();
    source->start();
    QWidget host;
    host.resize(320, 240);
    engine::Preview preview;
    preview.setWindow(&host);
    preview.start(source.get());
    switchOn(*source, disk.path + "/TimeDelay/live.sbe");
    source->setProperty(engine::kPropDelayBufferSizeMem, "100K");
    source->setProperty(engine::kPropDelayQuality, "100");
    QElapsedTimer on;
    on.start();
    ASSERT_TRUE(waitForBuffered(*source, 0.5));
    source->setProperty(engine::kPropDelayTime, "1");

    engine::Writer writer;
    writer.setOutput(dir.filePath("while_full.avi"), QString());
    writer.start(source.get());
    // Someone else takes the rest of the disk.
    runTool("dd", {"if=/dev/zero", "of=" + disk.path + "/filler", "bs=64k"}, 20000);

    const double written = videoTime(writer);
    const auto shownFrames = [&] { return preview.property(engine::kPropStatVideoFrames).toULongLong(); };
    const std::uint64_t shown = shownFrames();
    // Six seconds of recording and sixty pictures shown: a loaded machine may drop pictures on the way
    // to the preview, so it is given the time it needs rather than the same six seconds.
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= written + 6.0; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return shownFrames() >= shown + 60; }, 30000))
        << "the preview showed " << shownFrames() - shown << " pictures while the disk was full";
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    EXPECT_EQ(source->state(), engine::kStateRunning);
    const double held = number(*source, engine::kPropDelayAvailable);
    EXPECT_GT(held, 0.0);
    EXPECT_LT(held, on.elapsed() / 1000.0 - 3.0) << "the buffer holds less than the time it has been on";
    writer.close();
    // The file is whole and holds the seconds recorded while the disk was full.
    EXPECT_GE(fileSeconds(dir.filePath("while_full.avi")), written + 5.0);
}

// A compressor or decompressor that falls behind costs pictures, and the buffer counts each one it
// lets go; one that keeps up lets none go. With no delay every live picture offered is either kept
// or counted as let go, but for the few still queued.
TEST(DelayBuffer, CountsThePicturesItLetsGo) {
    struct Case {
        const char* name;
        const char* slowed;  // the element made slow, or none
        const char* delay;
        bool letsGo;
    } cases[] = {{"compressor keeps up", nullptr, "0", false},
                 {"slow compressor", "jpegenc", "0", true},
                 {"slow decompressor", "jpegdec", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SlowElements slow(c.slowed, 100);
        auto source = makeTestSource();
        source->start();
        ASSERT_TRUE(waitUntil([&] { return liveFrame(*source) >= 5; }, 20000));
        source->setProperty(engine::kPropDelayTime, c.delay);
        const std::int64_t before = liveFrame(*source);
        switchOn(*source, dir.filePath("live.sbe"));
        const std::int64_t on = liveFrame(*source);
        const auto kept = [&] { return source->property(engine::kPropStatDelayPictures).toLongLong(); };
        const auto dropped = [&] { return source->property(engine::kPropStatDelayDropped).toLongLong(); };
        EXPECT_EQ(dropped(), 0) << "nothing let go at switch-on";
        ASSERT_TRUE(waitUntil([&] { return liveFrame(*source) - on >= 90; }, 30000));

        const std::int64_t offeredAtLeast = liveFrame(*source) - on;
        const std::int64_t keptNow = kept();
        const std::int64_t droppedNow = dropped();
        const std::int64_t offeredAtMost = liveFrame(*source) - before + 1;
        // A slowed element loses most pictures; one that keeps up none, or a few when
        // the machine itself is overloaded for a moment.
        if (c.letsGo)
            EXPECT_GT(droppedNow, 10) << keptNow << " kept";
        else
            EXPECT_LE(droppedNow, 5) << keptNow << " kept";
        if (std::string_view(c.delay) == "0") {
            // Six queued for the compressor, one in it and one on its way to the ring.
            EXPECT_GE(keptNow + droppedNow, offeredAtLeast - 8)
                << keptNow << " kept, " << droppedNow << " let go";
            EXPECT_LE(keptNow + droppedNow, offeredAtMost) << keptNow << " kept, " << droppedNow << " let go";
        }
    }
}

TEST(DelayBuffer, MemorySizeTakesTheProgramsSizeTexts) {
    auto source = makeTestSource();
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {{"100M", true}, {"512K", true}, {"2G", true},
                 {"1000", true}, {"abc", false}, {"-1M", false}};
    for (const Case& c : cases)
        EXPECT_EQ(source->setProperty(engine::kPropDelayBufferSizeMem, c.text), c.taken) << c.text;
}

}  // namespace
