// One producer feeding several consumers, each with its own pipeline: they start, stop and fail on
// their own while the producer and the others go on.

#include <gtest/gtest.h>

#include <QWidget>
#include <atomic>
#include <mutex>

#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/consumers/pipeline_consumer.h"
#include "engine/consumers/preview.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::waitUntil;

// The frame count a consumer reports is read through its generic property interface.
std::uint64_t framesOf(const engine::Object& consumer) {
    return consumer.property(engine::kPropStatVideoFrames).toULongLong();
}

// True once every consumer has received `more` frames beyond `since`.
bool allGrew(const std::vector<const engine::Object*>& consumers, const std::vector<std::uint64_t>& since,
             std::uint64_t more) {
    // consumers and since are matched by index, so since needs at least as many entries. For
    // example, since {100, 40} with more = 10 needs at least 110 and 50 frames.
    for (std::size_t i = 0; i < consumers.size(); ++i)
        if (framesOf(*consumers[i]) < since[i] + more) return false;
    return true;
}

// Only error events are counted. The cookie and detail are written before the counter is
// increased, so a reader that has seen errors > 0 finds both set; the detail is read under the
// same mutex.
class ErrorSink : public engine::EventSink {
public:
    void onEvent(std::int64_t cookie, const QString&, const QString& event, const QString& detail) override {
        if (event != engine::kEventError) return;
        lastCookie = cookie;
        std::lock_guard lock(mutex);
        lastDetail = detail;
        errors.fetch_add(1);
    }
    std::atomic<int> errors{0};
    std::atomic<std::int64_t> lastCookie{0};
    std::mutex mutex;
    QString lastDetail;
};

TEST(ConsumerFanOut, ClosingOneConsumerLeavesTheOthersRunning) {
    auto source = makeTestSource();
    QWidget host;
    host.resize(160, 120);
    host.show();
    engine::Preview first;
    first.setWindow(&host);
    engine::Preview second;
    // Each string is a pipeline description, one for video and one for audio.
    engine::PipelineConsumer output("videoconvert ! fakesink", "audioconvert ! fakesink");

    source->start();
    first.start(source.get());
    second.start(source.get());
    output.start(source.get());
    const std::vector<const engine::Object*> all = {&first, &second, &output};
    ASSERT_TRUE(waitUntil([&] { return allGrew(all, {0, 0, 0}, 5); }));
    // The output consumer has an audio branch too, so audio must also have flowed to it.
    EXPECT_GT(output.property(engine::kPropStatAudioBuffers).toULongLong(), 0u);

    second.close();
    EXPECT_EQ(second.state(), engine::kStateClosed);
    // The count taken at close must stay the same from here on, showing the closed preview gets no
    // more frames.
    const std::uint64_t secondAtClose = framesOf(second);
    const std::vector<const engine::Object*> remaining = {&first, &output};
    const std::vector<std::uint64_t> before = {framesOf(first), framesOf(output)};
    ASSERT_TRUE(waitUntil([&] { return allGrew(remaining, before, 10); }));
    EXPECT_EQ(framesOf(second), secondAtClose);
    EXPECT_EQ(source->state(), engine::kStateRunning);
    EXPECT_EQ(first.state(), engine::kStateRunning);
    EXPECT_EQ(output.state(), engine::kStateRunning);

    // And a consumer can join again while the others run.
    second.start(source.get());
    // The same Preview object can be started again after close.
    ASSERT_TRUE(waitUntil([&] { return framesOf(second) >= 5; }));
}

TEST(ConsumerFanOut, FailingConsumerIsDetachedAndReportedWhileTheProducerGoesOn) {
    auto source = makeTestSource();
    engine::Preview preview;
    // Raw video into a filter that takes only Bayer frames: refused at the first frame.
    engine::PipelineConsumer broken("capsfilter caps=video/x-bayer ! fakesink", "");
    auto sink = std::make_shared<ErrorSink>();
    broken.addEventSink(sink, 33333);

    source->start();
    preview.start(source.get());
    broken.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return sink->errors.load() > 0; }));
    EXPECT_EQ(sink->lastCookie.load(), 33333);
    {
        std::lock_guard lock(sink->mutex);
        EXPECT_FALSE(sink->lastDetail.isEmpty());
    }
    // The failing consumer is closed by the engine itself; the test never calls close on it.
    EXPECT_EQ(broken.state(), engine::kStateClosed);

    const std::uint64_t previewBefore = framesOf(preview);
    ASSERT_TRUE(waitUntil([&] { return framesOf(preview) >= previewBefore + 10; }));
    EXPECT_EQ(source->state(), engine::kStateRunning);
    // Exactly one error: once detached, the consumer raises nothing more while the preview gets
    // ten further frames.
    EXPECT_EQ(sink->errors.load(), 1);
}

TEST(ConsumerFanOut, ConsumersFollowTheProducerThroughARestart) {
    auto source = makeTestSource();
    engine::Preview preview;
    preview.start(source.get());  // the producer is not running yet: the preview waits for it
    EXPECT_EQ(preview.state(), engine::kStateRunning);
    // A consumer started before its producer counts as running but receives no frames until the
    // producer starts.
    EXPECT_EQ(framesOf(preview), 0u);

    source->start();
    ASSERT_TRUE(waitUntil([&] { return framesOf(preview) >= 5; }));
    // The same preview, untouched, keeps receiving frames across the producer's close and restart.
    source->close();
    const std::uint64_t atClose = framesOf(preview);
    source->start();
    ASSERT_TRUE(waitUntil([&] { return framesOf(preview) >= atClose + 5; }));
}

TEST(ConsumerFanOut, ConsumerNeedsAProducer) {
    auto source = makeTestSource();
    engine::Preview preview;
    engine::Preview other;
    EXPECT_THROW(preview.start(nullptr), engine::Error);
    EXPECT_THROW(preview.start(&other), engine::Error);  // a preview produces nothing
    // Neither a null producer nor a consumer given as a producer moves the preview out of the
    // closed state.
    EXPECT_EQ(preview.state(), engine::kStateClosed);
}

}  // namespace
