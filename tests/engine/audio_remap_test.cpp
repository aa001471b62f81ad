// The live source's audio remapping ("object::audio_channels") on the built-in tone, whose channels
// have levels of their own: the levels every consumer sees, a recorded file's channels, and a switch in
// the middle of a running recording that leaves no gap.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "engine/consumers/writer.h"
#include "engine/core/formats.h"
#include "engine/sources/live_source.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::waitUntil;

double toneDb(int k) { return -(6.0 + 2.0 * k); }  // channel k, from 1
constexpr double kSilent = -90.0;

// The channel levels the source's meter reads, once they match `expected` within 1 dB (silence: below
// kSilent), or the last ones read after the deadline.
bool levelsBecome(engine::LiveSource& source, const std::vector<double>& expected, std::vector<float>* seen) {
    return waitUntil(
        [&] {
            *seen = source.audioTrack(0).channelsDb;
            if (seen->size() != expected.size()) return false;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const double want = expected[i];
                const double got = (*seen)[i];
                if (want <= kSilent ? got > kSilent : std::abs(got - want) > 1.0) return false;
            }
            return true;
        },
        5000);
}

std::string text(const std::vector<float>& levels) {
    std::string out;
    for (float level : levels) out += std::to_string(static_cast<int>(std::lround(level))) + " ";
    return out;
}

// Peak level in dBFS of each audio channel of `path`, from `start` for `length` seconds, by ffmpeg's
// astats; silence reads -inf, given as -200.
std::vector<double> filePeaks(const QString& path, double start, double length) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg",
                 {"-nostdin", "-v", "info", "-ss", QString::number(start), "-t", QString::number(length),
                  "-i", path, "-vn", "-af", "astats=measure_overall=none", "-f", "null", "-"});
    std::vector<double> peaks;
    if (!ffmpeg.waitForFinished(60000)) return peaks;
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    static const QRegularExpression peak(QStringLiteral("Peak level dB: (\\S+)"));
    for (auto it = peak.globalMatch(output); it.hasNext();) {
        const QString value = it.next().captured(1);
        peaks.push_back(value.contains("inf") ? -200.0 : value.toDouble());
    }
    return peaks;
}

double videoTime(const engine::Writer& writer) {
    return writer.property(engine::kPropStatVideoTime).toDouble();
}

}  // namespace

TEST(AudioRemap, ToneChannelsHaveDistinctLevels) {
    struct Case {
        const char* what;
        int audioCode;
        int channels;
    };
    for (const Case& c :
         {Case{"stereo", engine::kAudio48k16Stereo, 2}, Case{"8 channels", engine::kAudio48k16Ch8, 8},
          Case{"16 channels, 32-bit", engine::kAudio48k32Ch16, 16}}) {
        SCOPED_TRACE(c.what);
        auto source = makeTestSource(engine::kVideoQvga2997, c.audioCode);
        source->start();
        std::vector<double> expected;
        for (int k = 1; k <= c.channels; ++k) expected.push_back(toneDb(k));
        std::vector<float> seen;
        EXPECT_TRUE(levelsBecome(*source, expected, &seen)) << text(seen);
        EXPECT_NEAR(source->audioTrack(0).levelDb, toneDb(1), 1.0);
    }
}

TEST(AudioRemap, MapAppliesToTheLiveSoundAtOnce) {
    auto source = makeTestSource(engine::kVideoQvga2997, engine::kAudio48k16Ch8);
    source->start();
    const auto tone = [](int k) { return toneDb(k); };
    struct Case {
        const char* what;
        const char* map;
        std::vector<double> levels;
    };
    const std::vector<Case> cases = {
        {"channels 1 and 2 exchanged",
         "1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
         {tone(2), tone(1), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}},
        {"all muted", "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1", std::vector<double>(8, -200.0)},
        {"identity",
         "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
         {tone(1), tone(2), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}},
        {"one channel copied, one beyond the source's silent",
         "0,1,4,3,12,5,6,7",
         {tone(1), tone(2), tone(5), tone(4), -200.0, tone(6), tone(7), tone(8)}},
        {"a short map leaves the rest alone",
         "7",
         {tone(8), tone(2), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}},
        {"empty: no remapping", "", {tone(1), tone(2), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(source->setProperty(engine::kPropAudioChannels, c.map));
        std::vector<float> seen;
        EXPECT_TRUE(levelsBecome(*source, c.levels, &seen)) << text(seen);
    }

    // A text that is not a map is refused and the sound keeps its map.
    ASSERT_TRUE(source->setProperty(engine::kPropAudioChannels, "1,0"));
    EXPECT_FALSE(source->setProperty(engine::kPropAudioChannels, "one,two"));
    EXPECT_EQ(source->property(engine::kPropAudioChannels), "1,0");
    std::vector<float> seen;
    EXPECT_TRUE(levelsBecome(*source,
                             {tone(2), tone(1), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}, &seen))
        << text(seen);

    // The map outlives a restart of the capture.
    source->close();
    source->start();
    EXPECT_TRUE(levelsBecome(*source,
                             {tone(2), tone(1), tone(3), tone(4), tone(5), tone(6), tone(7), tone(8)}, &seen))
        << text(seen);
}

TEST(AudioRemap, RecordingFollowsASwitchWithoutAGap) {
    QTemporaryDir dir;
    auto source = makeTestSource(engine::kVideoQvga2997, engine::kAudio48k16Stereo);
    source->start();
    engine::Writer writer;
    const QString path = dir.filePath("remap.mkv");
    writer.setOutput(path, "format=mkv\nvideo=x264enc\naudio=pcm");
    writer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 1.5; }, 20000));
    source->setProperty(engine::kPropAudioChannels, "1,0");
    const double switched = videoTime(writer);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= switched + 1.5; }, 20000));
    source->setProperty(engine::kPropAudioChannels, "-1,-1");
    const double muted = videoTime(writer);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= muted + 1.5; }, 20000));
    writer.close();

    // Before the switch, after it, after muting: a second well inside each part.
    const std::vector<double> before = filePeaks(path, 0.2, 1.0);
    const std::vector<double> exchanged = filePeaks(path, switched + 0.3, 1.0);
    const std::vector<double> silent = filePeaks(path, muted + 0.3, 1.0);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(exchanged.size(), 2u);
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_NEAR(before[0], toneDb(1), 1.0);
    EXPECT_NEAR(before[1], toneDb(2), 1.0);
    EXPECT_NEAR(exchanged[0], toneDb(2), 1.0);
    EXPECT_NEAR(exchanged[1], toneDb(1), 1.0);
    EXPECT_LT(silent[0], kSilent);
    EXPECT_LT(silent[1], kSilent);

    // No gap: the sound never stopped, so a 20 ms window anywhere before the mute holds the tone.
    const std::vector<double> aroundSwitch = filePeaks(path, switched - 0.5, 1.0);
    ASSERT_EQ(aroundSwitch.size(), 2u);
    for (double step = 0.0; step < 1.0; step += 0.1) {
        const std::vector<double> window = filePeaks(path, switched - 0.5 + step, 0.02);
        ASSERT_EQ(window.size(), 2u);
        EXPECT_GT(window[0], -12.0) << "at " << switched - 0.5 + step << " s";
        EXPECT_GT(window[1], -12.0) << "at " << switched - 0.5 + step << " s";
    }
}
