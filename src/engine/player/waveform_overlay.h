#pragma once
// The waveform of the player's sound drawn over its picture ("object::overlay_waveform"): the sound
// of about the last frame's time, as a green trace across the lower part of the picture, so every
// consumer of the player (preview, output, export) sees it. Silence draws nothing, and neither does a
// picture held while no sound comes (paused, stopped). Engine-internal.
//
// Threads: setOn() and clear() on any thread; onAudio() and draw() on the player's streaming threads.

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

#include "engine/core/gst_handles.h"

namespace engine {

class WaveformOverlay {
public:
    void setOn(bool on);
    bool on() const { return on_.load(); }
    // Forgets the sound taken so far: another item starts, whose first pictures must not show the
    // end of the previous item's sound.
    void clear();

    // Takes the newest sound (interleaved signed 16- or 32-bit samples); the first channel is drawn.
    void onAudio(GstSample* sample);
    // A copy of `picture` (8-bit Y'CbCr: UYVY, I420, ...) with the trace drawn, or nothing when there is
    // nothing to draw.
    SamplePtr draw(GstSample* picture);

private:
    static constexpr std::size_t kSamples = 1600;  // a frame's time at 48 kHz

    std::atomic<bool> on_{false};
    std::mutex mutex_;
    std::array<float, kSamples> ring_{};
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point lastSound_{};
};

}  // namespace engine
