#include "engine/core/producer_hub.h"

#include <algorithm>

#include "engine/core/consumer_core.h"
#include "engine/core/error.h"

namespace engine {

ProducerHub::ProducerHub()
    : levels_(std::make_shared<LevelStore>()), captions_(std::make_shared<Cea608Feed>()) {}

ProducerHub::~ProducerHub() = default;

void ProducerHub::attach(const std::shared_ptr<ConsumerCore>& consumer) {
    if (!consumer) return;
    {
        std::lock_guard lock(mutex_);
        if (std::find(consumers_.begin(), consumers_.end(), consumer) != consumers_.end()) return;
    }
    if (running()) consumer->arm(timing(), layout());  // throws before the consumer is listed
    std::lock_guard lock(mutex_);
    consumers_.push_back(consumer);
}

void ProducerHub::detach(const ConsumerCore* consumer) {
    std::lock_guard lock(mutex_);
    std::erase_if(consumers_,
                  [consumer](const std::shared_ptr<ConsumerCore>& c) { return c.get() == consumer; });
}

void ProducerHub::producerStarted(GstClock* clock, GstClockTime baseTime, GstClockTime latency,
                                  const StreamLayout& layout) {
    {
        std::lock_guard lock(mutex_);
        clock_ = addRef(clock);
        baseTime_ = baseTime;
        latency_ = latency;
        layout_ = layout;
        running_ = true;
    }
    const ProducerTiming now = timing();
    for (const std::shared_ptr<ConsumerCore>& consumer : snapshot()) {
        try {
            consumer->arm(now, layout);
        } catch (const Error& error) {
            // One consumer that cannot follow the producer must not stop the others.
            consumer->fail(error.message());
        }
    }
}

void ProducerHub::producerStopped() {
    std::vector<std::shared_ptr<ConsumerCore>> consumers;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        consumers = consumers_;
    }
    for (const std::shared_ptr<ConsumerCore>& consumer : consumers) consumer->disarm();
    captions_->reset();
    // The clock goes with the next start; a consumer may still be aligned to this one until then.
}

bool ProducerHub::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

StreamLayout ProducerHub::layout() const {
    std::lock_guard lock(mutex_);
    return layout_;
}

ProducerTiming ProducerHub::timing() const {
    std::lock_guard lock(mutex_);
    return {clock_.get(), baseTime_, latency_};
}

std::size_t ProducerHub::consumerCount() const {
    std::lock_guard lock(mutex_);
    return consumers_.size();
}

std::vector<std::shared_ptr<ConsumerCore>> ProducerHub::snapshot() const {
    std::lock_guard lock(mutex_);
    return consumers_;
}

void ProducerHub::deliver(MediaKind kind, GstSample* sample, Feed feed) {
    // Pushing happens outside the lock: a consumer failing on its own thread detaches itself, and that
    // must never wait for a delivery to the others.
    if (kind == MediaKind::Video && feed == Feed::RealTime) captions_->onVideo(gst_sample_get_buffer(sample));
    const bool delayed = delayed_.load();
    const bool previewRealTime = previewRealTime_.load();
    for (const std::shared_ptr<ConsumerCore>& consumer : snapshot()) {
        const bool takesDelayed = delayed && !(previewRealTime && consumer->isPreview());
        if (takesDelayed == (feed == Feed::Delayed)) consumer->push(kind, sample);
    }
}

void ProducerHub::setDelayRouting(bool delayed, bool previewRealTime) {
    previewRealTime_ = previewRealTime;
    delayed_ = delayed;
}

}  // namespace engine
