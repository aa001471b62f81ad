/*
 * Tests the live source: its device lists, with the built-in test pattern and tone after any real
 * devices, its input-side format table, audio track levels, repeated start and close, a format
 * change while running, and an event raised on a streaming thread being posted on to the UI
 * thread. Most tests take a source from makeTestSource and start it only when they need delivered
 * audio. Levels arrive asynchronously, so they are polled with waitUntil. In the thread test the
 * sink's fields are shared between the engine's thread and the test thread through a mutex and an
 * atomic flag.
 */
#include "engine/sources/live_source.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/core/main_thread.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::waitUntil;

TEST(LiveSource, BuiltInSourcesAreAlwaysListed) {
    engine::LiveSource source;
    // Each type must list at least one entry even with no hardware, because the built-in sources
    // are always there.
    const int videoCount = source.deviceCount(engine::kDeviceVideo);
    const int audioCount = source.deviceCount(engine::kDeviceAudio);
    ASSERT_GE(videoCount, 1);
    ASSERT_GE(audioCount, 1);
    // Built-in sources come after the real devices.
    EXPECT_EQ(source.deviceAt(engine::kDeviceVideo, videoCount - 1).name, "Test pattern");
    EXPECT_EQ(source.deviceAt(engine::kDeviceAudio, audioCount - 1).name, "Test tone");
    // An index equal to the count and a negative index are both out of range and throw.
    EXPECT_THROW(source.deviceAt(engine::kDeviceVideo, videoCount), engine::Error);
    EXPECT_THROW(source.deviceAt(engine::kDeviceVideo, -1), engine::Error);
    // An unknown device type reports zero devices instead of throwing.
    EXPECT_EQ(source.deviceCount("no such type"), 0);

    source.selectDevice(engine::kDeviceVideo, "Test pattern");
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    EXPECT_EQ(source.currentDevice(engine::kDeviceVideo).name, "Test pattern");
    EXPECT_EQ(source.currentDevice(engine::kDeviceAudio).name, "Test tone");
    EXPECT_FALSE(source.currentDevice(engine::kDeviceVideo).description.isEmpty());

    struct LineRow {
        const char* type;
        const char* line;
    };
    // Each line type lists exactly one entry, which is already current. Selecting it again is
    // accepted, while a name it does not list throws.
    for (const LineRow& row : {LineRow{engine::kDeviceVideoLine, "Colour bars"},
                               LineRow{engine::kDeviceAudioLine, "1 kHz tone"}}) {
        SCOPED_TRACE(row.type);
        ASSERT_EQ(source.deviceCount(row.type), 1);
        EXPECT_EQ(source.deviceAt(row.type, 0).name, row.line);
        EXPECT_EQ(source.currentDevice(row.type).name, row.line);
        source.selectDevice(row.type, row.line);
        EXPECT_THROW(source.selectDevice(row.type, "No such line"), engine::Error);
    }
    EXPECT_THROW(source.selectDevice(engine::kDeviceVideo, "No such card"), engine::Error);
    EXPECT_THROW(source.selectDevice(engine::kDeviceAudio, "test tone"), engine::Error);  // names are exact
}

TEST(LiveSource, TestPatternOffersTheWholeFormatTableOnTheInputSideOnly) {
    auto source = makeTestSource();
    // The input side offers every entry of the global table, so the counts must equal the table
    // sizes.
    ASSERT_EQ(source->videoFormatCount(engine::kSideInput),
              static_cast<int>(engine::videoFormatTable().size()));
    EXPECT_EQ(source->videoFormatAt(engine::kSideInput, 0).code, 15);
    EXPECT_EQ(source->audioFormatCount(engine::kSideInput),
              static_cast<int>(engine::audioFormatTable().size()));
    EXPECT_THROW(source->videoFormatAt(engine::kSideInput, -1), engine::Error);

    // The call fills index with the current format's position, so looking that position up again
    // must give back the same code.
    int index = -1;
    EXPECT_EQ(source->currentVideoFormat(engine::kSideInput, &index).code, engine::kVideoQvga2997);
    EXPECT_EQ(source->videoFormatAt(engine::kSideInput, index).code, engine::kVideoQvga2997);
    // Choosing the entry at position 0 makes it the current format.
    source->setVideoFormat(engine::kSideInput, source->videoFormatAt(engine::kSideInput, 0));
    EXPECT_EQ(source->currentVideoFormat(engine::kSideInput).code, 15);

    // The output side offers nothing, so setting even a known format there throws.
    EXPECT_EQ(source->videoFormatCount(engine::kSideOutput), 0);
    EXPECT_EQ(source->audioFormatCount(engine::kSideOutput), 0);
    EXPECT_THROW(source->setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(15)), engine::Error);
    // A code found in no table is refused, even on the input side.
    engine::VideoFormat unknown;
    unknown.code = 999;
    EXPECT_THROW(source->setVideoFormat(engine::kSideInput, unknown), engine::Error);
}

TEST(LiveSource, WithoutAudioTracksTheTrackQueryFails) {
    auto source = makeTestSource();  // not started: nothing delivered
    EXPECT_EQ(source->audioTrackCount(), 0);
    for (int index : {-1, 0, 1}) EXPECT_THROW(source->audioTrack(index), engine::Error) << index;
    // With no tracks the index here is -1; the thrown error's message is compared word for word.
    try {
        source->audioTrack(source->audioTrackCount() - 1);
    } catch (const engine::Error& error) {
        EXPECT_EQ(error.message(), "The source has no audio track.");
    }
}

// Channel k of the tone peaks at -(6 + 2k) dBFS, so channels can be told apart after a remap.
TEST(LiveSource, TestToneReadsItsLevelOnEveryChannel) {
    struct Row {
        const char* name;
        int audioCode;
        int channels;
    };
    for (const Row& row :
         {Row{"stereo", engine::kAudio48k16Stereo, 2}, Row{"16 channels", engine::kAudio48k32Ch16, 16}}) {
        SCOPED_TRACE(row.name);
        auto source = makeTestSource(engine::kVideoQvga2997, row.audioCode);
        source->start();
        ASSERT_EQ(source->audioTrackCount(), 1);
        // Levels arrive asynchronously; a level above -40 dB shows that audio has been delivered
        // before it is read.
        ASSERT_TRUE(waitUntil([&] { return source->audioTrack(0).levelDb > -40.0f; }));
        // The count was checked to be 1, so this reads track 0.
        const engine::AudioTrackLevel level = source->audioTrack(source->audioTrackCount() - 1);
        // The track level expected is that of the loudest channel, channel 1: -(6 + 2×1) = -8
        // dBFS.
        EXPECT_NEAR(level.levelDb, -8.0f, 1.0f);
        ASSERT_EQ(static_cast<int>(level.channelsDb.size()), row.channels);
        for (int k = 1; k <= row.channels; ++k)
            EXPECT_NEAR(level.channelsDb[static_cast<std::size_t>(k - 1)], -(6.0f + 2.0f * k), 1.0f) << k;
        EXPECT_EQ(level.name, "Test tone");
        source->close();
        // Closing empties the track list again.
        EXPECT_EQ(source->audioTrackCount(), 0);
    }
}

TEST(LiveSource, ToleratesStartCloseStart) {
    auto source = makeTestSource();
    // Two rounds show that the source starts again after being closed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        source->start();
        source->start();  // already running: nothing happens
        EXPECT_EQ(source->state(), engine::kStateRunning);
        ASSERT_TRUE(waitUntil([&] { return source->audioTrack(0).levelDb > -40.0f; }));
        source->close();
        // A second close on a closed source changes nothing.
        source->close();
        EXPECT_EQ(source->state(), engine::kStateClosed);
    }
    EXPECT_THROW(source->start(source.get()), engine::Error);  // a live source takes no source object
}

// The input audio format is changed while the source runs. The state stays running, and waiting
// for eight channel levels shows that audio now comes in the new format.
TEST(LiveSource, DeviceChangeWhileRunningRestartsOnTheNewFormat) {
    auto source = makeTestSource();
    source->start();
    source->setAudioFormat(engine::kSideInput, *engine::audioFormatByCode(engine::kAudio48k16Ch8));
    EXPECT_EQ(source->state(), engine::kStateRunning);
    ASSERT_TRUE(waitUntil([&] { return source->audioTrack(0).channelsDb.size() == 8; }));
}

// Records on which thread the engine called and on which thread the posted work ran.
class ThreadRecordingSink : public engine::EventSink,
                            public std::enable_shared_from_this<ThreadRecordingSink> {
public:
    // Only the started event is recorded. Thread and cookie are written under the mutex because
    // this runs on the engine's thread while the test reads them from the main thread. The posted
    // lambda holds a shared_ptr to the sink so that it lives until the UI thread runs it. For that
    // reason the sink must itself be owned by a shared_ptr.
    void onEvent(std::int64_t cookie, const QString&, const QString& event, const QString&) override {
        if (event != engine::kEventStarted) return;
        {
            std::lock_guard lock(mutex);
            eventThread = QThread::currentThread();
            eventCookie = cookie;
        }
        engine::postToUiThread([self = shared_from_this()] {
            self->uiThread = QThread::currentThread();
            self->delivered = true;
        });
    }
    std::mutex mutex;
    QThread* eventThread = nullptr;
    std::int64_t eventCookie = 0;
    QThread* uiThread = nullptr;
    // Atomic so that the test can poll it without taking the mutex; it is set last in the posted
    // work.
    std::atomic<bool> delivered{false};
};

TEST(LiveSource, StreamingThreadEventReachesTheUiThread) {
    auto source = makeTestSource();
    auto sink = std::make_shared<ThreadRecordingSink>();
    source->addEventSink(sink, 11111);
    source->start();
    ASSERT_TRUE(waitUntil([&] { return sink->delivered.load(); }));
    // Taking the lock orders these reads after the sink's writes made under the same lock.
    std::lock_guard lock(sink->mutex);
    EXPECT_EQ(sink->eventCookie, 11111);
    EXPECT_NE(sink->eventThread, QCoreApplication::instance()->thread());  // raised on a streaming thread
    EXPECT_EQ(sink->uiThread, QCoreApplication::instance()->thread());
}

}  // namespace
