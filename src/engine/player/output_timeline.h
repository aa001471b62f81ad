#pragma once
// The one timeline the player's consumers see, running on through pauses, seeks and item changes:
// each sample is stamped with the moment it is shown, on the player's clock, from the start of the
// output; per media kind the stamps only go forward. Engine-internal.
//
// Threads: start() while no pipeline of the player runs; restamp() on the streaming threads.

#include <gst/gst.h>

#include <atomic>
#include <mutex>

#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"

namespace engine {

class OutputTimeline {
public:
    // The output starts at `base`, a time of the player's clock.
    void start(GstClockTime base);
    // `sample`, shown at `when` (a time of the player's clock), as the consumers receive it: the same
    // media under a new header stamped on this timeline. Nothing for a sample shown before the start.
    SamplePtr restamp(MediaKind kind, GstSample* sample, GstClockTime when);

private:
    std::atomic<GstClockTime> base_{0};
    std::mutex mutex_;
    GstClockTime lastVideo_ = GST_CLOCK_TIME_NONE;
    GstClockTime lastAudio_ = GST_CLOCK_TIME_NONE;
};

}  // namespace engine
