#pragma once
// Video and audio format lists of an object, per side: 0 the input (what a live source captures), 1
// the output (what a player or renderer delivers). Entries come from the engine's format table
// (formats.h), restricted to what the object's device can do.

#include "engine/core/formats.h"

namespace engine {

inline constexpr int kSideInput = 0;
inline constexpr int kSideOutput = 1;

class FormatControl {
public:
    virtual ~FormatControl() = default;

    // Number of formats on `side`; 0 when the object has no such side.
    virtual int videoFormatCount(int side) const = 0;
    // Entry `index` of `side`; throws Error for an index outside the list.
    virtual VideoFormat videoFormatAt(int side, int index) const = 0;
    // The current format of `side` and its position in the list (-1 when it has none).
    virtual VideoFormat currentVideoFormat(int side, int* index = nullptr) const = 0;
    // Makes the entry with `format.code` current; a running object switches at once. Throws Error when
    // the list has no such entry or the object cannot restart on it.
    virtual void setVideoFormat(int side, const VideoFormat& format) = 0;

    virtual int audioFormatCount(int side) const = 0;
    virtual AudioFormat audioFormatAt(int side, int index) const = 0;
    virtual AudioFormat currentAudioFormat(int side, int* index = nullptr) const = 0;
    virtual void setAudioFormat(int side, const AudioFormat& format) = 0;
};

}  // namespace engine
