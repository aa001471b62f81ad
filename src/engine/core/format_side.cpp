/*
 * Serves FormatControl's queries for the one side an object has. Every call fetches the object's
 * current list anew, and the other side answers as an empty list. Each choice is an atomic code
 * that is stored only after it is checked against that list.
 */
#include "engine/core/format_side.h"

#include "engine/core/error.h"
#include "engine/core/format_list.h"

namespace engine {

FormatSide::FormatSide(int side, Lists lists, Refusals refusals)
    : side_(side), lists_(std::move(lists)), refusals_(std::move(refusals)) {}

template <class Format>
std::vector<Format> FormatSide::listOf(const std::function<std::vector<Format>()>& list, int side) const {
    // Another side gets an empty list, so its count is 0, videoAt and audioAt throw, and the
    // current format is empty with index -1.
    return side == side_ ? list() : std::vector<Format>{};
}

template <class Format>
bool FormatSide::choose(std::atomic<int>& chosen, const std::vector<Format>& formats, int side,
                        const Format& format, const char* kind) {
    if (side != side_) throw Error(refusals_.otherSide);
    // The list is fetched once for the whole call, so the check and the comparison below see the
    // same entries.
    const int index = format_list::indexOf(formats, format.code);
    if (index < 0) throw Error(refusals_.missing(QString::fromLatin1(kind), format_list::label(format)));
    // Compares positions, not codes. With nothing chosen (code 0) and the list [15, 19], setting
    // 15 returns false because the first entry was already current; setting 19 returns true.
    const bool moved = index != format_list::positionOf(formats, chosen.load());
    chosen = format.code;
    return moved;
}

int FormatSide::videoCount(int side) const { return static_cast<int>(listOf(lists_.video, side).size()); }

VideoFormat FormatSide::videoAt(int side, int index) const {
    return format_list::at(listOf(lists_.video, side), index, side, "video");
}

VideoFormat FormatSide::currentVideo(int side, int* index) const {
    return format_list::current(listOf(lists_.video, side), videoCode_.load(), index);
}

bool FormatSide::setVideo(int side, const VideoFormat& format) {
    return choose(videoCode_, listOf(lists_.video, side), side, format, "video");
}

int FormatSide::audioCount(int side) const { return static_cast<int>(listOf(lists_.audio, side).size()); }

AudioFormat FormatSide::audioAt(int side, int index) const {
    return format_list::at(listOf(lists_.audio, side), index, side, "audio");
}

AudioFormat FormatSide::currentAudio(int side, int* index) const {
    return format_list::current(listOf(lists_.audio, side), audioCode_.load(), index);
}

bool FormatSide::setAudio(int side, const AudioFormat& format) {
    return choose(audioCode_, listOf(lists_.audio, side), side, format, "audio");
}

}  // namespace engine
