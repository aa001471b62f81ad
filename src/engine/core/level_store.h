#pragma once
// The newest audio level readings of one producer. Written on the producer's streaming thread, read
// from any thread (the user-interface ticks and the preview overlays) without locks: every field is an
// atomic, and a reader may see one channel of an older interval beside a newer one, which a meter
// cannot show anyway.

#include <array>
#include <atomic>
#include <vector>

#include "engine/core/level_source.h"

namespace engine {

class LevelStore {
public:
    static constexpr int kMaxTracks = 8;
    static constexpr int kMaxChannels = 16;

    LevelStore();

    // Sets how many tracks are delivered and forgets earlier readings; called when the producer starts
    // (with its track count) and stops (with 0).
    void reset(int trackCount);
    // Stores the peaks, in dB, of one measuring interval of `track`; streaming thread.
    void update(int track, const double* peaksDb, int channels);

    int trackCount() const { return trackCount_.load(std::memory_order_acquire); }
    // Highest peak over the track's channels; kSilenceDb before the first reading.
    float trackLevel(int track) const;
    std::vector<float> channelLevels(int track) const;

private:
    struct Track {
        std::atomic<float> level;
        std::atomic<int> channels;
        std::array<std::atomic<float>, kMaxChannels> channel;
    };
    std::array<Track, kMaxTracks> tracks_;
    std::atomic<int> trackCount_{0};
};

}  // namespace engine
