#pragma once
// The formats of an object that has them on one side (a live source on its input, a player or an
// output on its output): answers FormatControl's eight operations from the lists the object gives
// (what its device offers at the moment) and keeps the choice as a format code, so it survives a list
// that changes with the device. Engine-internal; owned by the object's implementation.
//
// Threads: the choice is read from any thread; the lists are asked for on every call.

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "engine/core/formats.h"

namespace engine {

class FormatSide {
public:
    struct Lists {
        std::function<std::vector<VideoFormat>()> video;
        std::function<std::vector<AudioFormat>()> audio;
    };
    struct Refusals {
        // Thrown when a format is set on the side the object lacks.
        QString otherSide;
        // The sentence for a format the list lacks; `kind` is "video" or "audio", `format` the
        // format's name (its code when it has none).
        std::function<QString(const QString& kind, const QString& format)> missing;
    };

    FormatSide(int side, Lists lists, Refusals refusals);

    int videoCount(int side) const;
    // Throws Error for an index outside the list (every index of the other side).
    VideoFormat videoAt(int side, int index) const;
    VideoFormat currentVideo(int side, int* index) const;
    // Makes the entry with `format.code` current. Throws Error for the other side or a format the list
    // lacks; returns whether another entry than before is now current.
    bool setVideo(int side, const VideoFormat& format);

    int audioCount(int side) const;
    AudioFormat audioAt(int side, int index) const;
    AudioFormat currentAudio(int side, int* index) const;
    bool setAudio(int side, const AudioFormat& format);

    // The current formats of the object's side: the first entry until one is chosen, or one the list
    // lacks; an empty format for an empty list.
    VideoFormat video() const { return currentVideo(side_, nullptr); }
    AudioFormat audio() const { return currentAudio(side_, nullptr); }

private:
    template <class Format>
    std::vector<Format> listOf(const std::function<std::vector<Format>()>& list, int side) const;
    template <class Format>
    bool choose(std::atomic<int>& chosen, const std::vector<Format>& formats, int side, const Format& format,
                const char* kind);

    const int side_;
    const Lists lists_;
    const Refusals refusals_;
    std::atomic<int> videoCode_{0};  // 0: nothing chosen (no format has code 0)
    std::atomic<int> audioCode_{0};
};

}  // namespace engine
