/*
 * Maps player-clock times onto one output timeline. start() records the base, and restamp()
 * subtracts it and keeps each media kind's stamps strictly rising. restamp() then wraps the buffer
 * in a new sample with a fresh time segment.
 */
#include "engine/player/output_timeline.h"

namespace engine {

void OutputTimeline::start(GstClockTime base) {
    base_ = base;
    std::lock_guard lock(mutex_);
    lastVideo_ = GST_CLOCK_TIME_NONE;
    lastAudio_ = GST_CLOCK_TIME_NONE;
}

SamplePtr OutputTimeline::restamp(MediaKind kind, GstSample* sample, GstClockTime when) {
    const GstClockTime base = base_.load();
    if (when < base) return nullptr;
    GstClockTime out = when - base;
    {
        std::lock_guard lock(mutex_);
        GstClockTime& last = kind == MediaKind::Video ? lastVideo_ : lastAudio_;
        // An equal or earlier stamp is moved one nanosecond past the last: with last at 40 ms, an
        // out of 40 ms becomes 40 ms + 1 ns.
        if (GST_CLOCK_TIME_IS_VALID(last) && out <= last) out = last + 1;
        last = out;
    }
    // A new header on the same memory: the picture and sound are shared, not copied.
    BufferPtr restamped(gst_buffer_copy(gst_sample_get_buffer(sample)));
    GST_BUFFER_PTS(restamped.get()) = out;
    GST_BUFFER_DTS(restamped.get()) = GST_CLOCK_TIME_NONE;
    GstSegment timeline;
    gst_segment_init(&timeline, GST_FORMAT_TIME);
    return SamplePtr(gst_sample_new(restamped.get(), gst_sample_get_caps(sample), &timeline, nullptr));
}

}  // namespace engine
