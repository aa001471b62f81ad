#include "engine/media/h264_access_unit.h"

namespace engine {

namespace {

// NAL unit types (ITU-T H.264, table 7-1).
constexpr int kSliceFirst = 1;  // coded slices and data partitions run from 1 to 5 (5: IDR)
constexpr int kSliceLast = 5;
constexpr int kPrefix = 14;  // prefix, subset sequence set and slice extensions of SVC and MVC
constexpr int kSubsetSequence = 15;
constexpr int kSliceExtension = 20;
constexpr int kDepthSliceExtension = 21;

// For one unit header: -1 referenced or an extension (the access unit is kept), 1 an unreferenced
// slice, 0 anything else (delimiters, parameter sets, SEI).
int classify(std::uint8_t header) {
    const int type = header & 0x1f;
    const int refIdc = (header >> 5) & 0x3;
    if (type == kPrefix || type == kSubsetSequence || type == kSliceExtension || type == kDepthSliceExtension)
        return -1;
    if (type >= kSliceFirst && type <= kSliceLast) return refIdc == 0 ? 1 : -1;
    return 0;
}

}  // namespace

bool isUnreferencedAccessUnit(const std::uint8_t* data, std::size_t size, int nalLengthSize) {
    if (data == nullptr) return false;
    bool slice = false;
    if (nalLengthSize > 0) {
        if (nalLengthSize != 1 && nalLengthSize != 2 && nalLengthSize != 4) return false;
        const auto lengthSize = static_cast<std::size_t>(nalLengthSize);
        std::size_t at = 0;
        while (at < size) {
            if (size - at < lengthSize) return false;
            std::size_t length = 0;
            for (std::size_t i = 0; i < lengthSize; ++i) length = (length << 8) | data[at + i];
            at += lengthSize;
            if (length == 0 || length > size - at) return false;
            const int kind = classify(data[at]);
            if (kind < 0) return false;
            slice = slice || kind > 0;
            at += length;
        }
        return slice;
    }
    // Emulation prevention keeps 00 00 01 out of the units themselves, so every one found starts a unit.
    for (std::size_t at = 0; at + 3 < size; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1) continue;
        const int kind = classify(data[at + 3]);
        if (kind < 0) return false;
        slice = slice || kind > 0;
        at += 2;
    }
    return slice;
}

}  // namespace engine
