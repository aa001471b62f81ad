#pragma once
// The fan-out from one producer pipeline (the live source or the player) to any number of consumer
// pipelines (previews, outputs, writers, the renderer). Engine-internal.
//
// Ownership: the producer object owns its hub (shared, so that consumers and in-flight deliveries can
// keep it alive). The hub holds a reference to each attached consumer's core; the consumer object owns
// its core and detaches it before releasing it. Producer and consumers are separate pipelines: the
// producer's appsinks hand every sample to deliver(), which gives each consumer its own shallow copy of
// the buffer (same memory, own timestamps), so a consumer that stops, stalls or fails never holds up
// the producer or the other consumers.
//
// Threads: attach(), producerStarted() run on the user-interface thread; deliver() on the producer's
// streaming threads; detach() and producerStopped() on any thread.
//
// The player uses the same hub: it decodes its items into appsinks that synchronise to its clock (so
// it runs in real time) and delivers here, raising "EOF" after its last item.
//
// A producer with a time-delay buffer delivers two feeds: real time and delayed. While the delay is
// on, consumers take the delayed feed, except previews while they are set to follow real time; while
// it is off, everyone takes real time. Both feeds carry the producer's own timestamps of the present
// moment, so a consumer that changes feed sees no gap.

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/captions/cea608_feed.h"
#include "engine/core/gst_handles.h"
#include "engine/core/level_store.h"

namespace engine {

class ConsumerCore;

enum class MediaKind { Video, Audio };
enum class Feed { RealTime, Delayed };

// What a producer delivers, known before its first buffer, so consumers can build their pipelines.
struct StreamLayout {
    bool video = false;
    bool audio = false;
    int audioChannels = 0;
    bool interlaced = false;
};

// The clock and times a consumer aligns its pipeline to. The clock is borrowed from the hub, which
// keeps it while the producer runs.
struct ProducerTiming {
    GstClock* clock = nullptr;
    GstClockTime baseTime = 0;
    GstClockTime latency = 0;  // how long after its timestamp a buffer reaches the hub
};

class ProducerHub {
public:
    ProducerHub();
    ~ProducerHub();

    // Adds a consumer; when the producer runs, the consumer is armed (builds and starts its pipeline)
    // before this returns. Throws Error when arming fails; the consumer is then not attached.
    void attach(const std::shared_ptr<ConsumerCore>& consumer);
    void detach(const ConsumerCore* consumer);

    // The producer's pipeline is playing: every attached consumer is (re)armed on its clock. A consumer
    // that cannot arm is reported through its own events and detached.
    void producerStarted(GstClock* clock, GstClockTime baseTime, GstClockTime latency,
                         const StreamLayout& layout);
    void producerStopped();

    bool running() const;
    StreamLayout layout() const;
    ProducerTiming timing() const;
    std::size_t consumerCount() const;

    // Hands one sample of `feed` to every attached consumer that takes that feed; streaming thread.
    void deliver(MediaKind kind, GstSample* sample, Feed feed = Feed::RealTime);
    // Which consumers take the delayed feed (see above); any thread.
    void setDelayRouting(bool delayed, bool previewRealTime);

    const std::shared_ptr<LevelStore>& levels() const { return levels_; }
    // Closed captions carried by the video; reset when the producer stops.
    const std::shared_ptr<Cea608Feed>& captions() const { return captions_; }

private:
    std::vector<std::shared_ptr<ConsumerCore>> snapshot() const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ConsumerCore>> consumers_;
    ClockPtr clock_;
    GstClockTime baseTime_ = 0;
    GstClockTime latency_ = 0;
    StreamLayout layout_;
    bool running_ = false;
    std::atomic<bool> delayed_{false};
    std::atomic<bool> previewRealTime_{false};
    std::shared_ptr<LevelStore> levels_;
    std::shared_ptr<Cea608Feed> captions_;
};

}  // namespace engine
