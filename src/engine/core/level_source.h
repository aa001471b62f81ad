#pragma once
// Audio levels of a producer, per audio track. The engine measures on its streaming threads and keeps
// the newest reading in atomics, so reading never locks or waits and is cheap enough for a 33 ms tick.

#include <QString>
#include <vector>

namespace engine {

// Level reported when nothing has been measured (no audio yet, or silence below the meter's floor).
inline constexpr float kSilenceDb = -200.0f;

struct AudioTrackLevel {
    QString name;
    // The track's level in dBFS: the highest peak over its channels in the last measuring interval
    // (a full-scale sine reads 0, a sine at one tenth of full scale reads -20).
    float levelDb = kSilenceDb;
    std::vector<float> channelsDb;  // peak per channel, same unit
};

class LevelSource {
public:
    virtual ~LevelSource() = default;

    // Number of audio tracks now delivered; 0 when the source has no audio or is not running.
    virtual int audioTrackCount() const = 0;
    // The reading of track `index`; throws Error for an index outside 0..count-1 (so asking for the
    // last track of a source without audio, index -1, throws).
    virtual AudioTrackLevel audioTrack(int index) const = 0;
};

}  // namespace engine
