#pragma once
// Reading H.264 access units without decoding them. Engine-internal; free of GStreamer types, so it
// is tested on bytes alone.

#include <cstddef>
#include <cstdint>

namespace engine {

// True when the access unit in `data` holds at least one slice and no slice of it is used for
// reference (nal_ref_idc 0): no other picture is decoded from it. `nalLengthSize` is the size of the
// length before each unit in the "avc" layout of MP4 and Matroska (1, 2 or 4), or 0 for start codes
// ("byte-stream", as in transport streams). Units of the scalable and multi-view extensions make the
// access unit count as referenced, as other views may still be predicted from its picture; so does
// anything malformed.
bool isUnreferencedAccessUnit(const std::uint8_t* data, std::size_t size, int nalLengthSize);

}  // namespace engine
