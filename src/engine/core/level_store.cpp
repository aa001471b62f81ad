/*
 * Keeps the newest peak readings of each track and channel in fixed arrays of atomics. A streaming
 * thread writes them with update(), and any thread reads trackLevel() or channelLevels() without a
 * lock. reset() clears every slot and sets the track count. update() stores the channel peaks
 * first and the track maximum last with release, so a reader that loads the level with acquire
 * also sees those channel values.
 */
#include "engine/core/level_store.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Resetting here means every slot starts at kSilenceDb and no track is counted.
LevelStore::LevelStore() { reset(0); }

void LevelStore::reset(int trackCount) {
    for (Track& track : tracks_) {
        track.level.store(kSilenceDb, std::memory_order_relaxed);
        track.channels.store(0, std::memory_order_relaxed);
        for (std::atomic<float>& channel : track.channel)
            channel.store(kSilenceDb, std::memory_order_relaxed);
    }
    // A count outside 0..kMaxTracks is clamped: reset(12) reports 8 tracks, and reset(-1) reports
    // 0.
    trackCount_.store(std::clamp(trackCount, 0, kMaxTracks), std::memory_order_release);
}

void LevelStore::update(int track, const double* peaksDb, int channels) {
    if (track < 0 || track >= kMaxTracks) return;
    Track& t = tracks_[static_cast<std::size_t>(track)];
    // A reading of 20 channels stores only the first 16; a negative count stores none, so the
    // level stays at kSilenceDb.
    channels = std::clamp(channels, 0, kMaxChannels);
    float highest = kSilenceDb;
    for (int c = 0; c < channels; ++c) {
        // The level element reports digital silence as -inf (or a huge negative); keep a finite floor
        // so readers never see an infinity.
        double value = peaksDb[c];
        // NaN, -inf and anything below the floor all become kSilenceDb.
        if (!std::isfinite(value) || value < kSilenceDb) value = kSilenceDb;
        const float db = static_cast<float>(value);
        t.channel[static_cast<std::size_t>(c)].store(db, std::memory_order_relaxed);
        highest = std::max(highest, db);
    }
    t.channels.store(channels, std::memory_order_relaxed);
    t.level.store(highest, std::memory_order_release);
}

float LevelStore::trackLevel(int track) const {
    if (track < 0 || track >= kMaxTracks) return kSilenceDb;
    return tracks_[static_cast<std::size_t>(track)].level.load(std::memory_order_acquire);
}

std::vector<float> LevelStore::channelLevels(int track) const {
    std::vector<float> levels;
    if (track < 0 || track >= kMaxTracks) return levels;
    const Track& t = tracks_[static_cast<std::size_t>(track)];
    // Slots above this count may still hold values from an earlier, wider reading; they are not
    // returned.
    const int channels = t.channels.load(std::memory_order_relaxed);
    levels.reserve(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
        levels.push_back(t.channel[static_cast<std::size_t>(c)].load(std::memory_order_relaxed));
    return levels;
}

}  // namespace engine
