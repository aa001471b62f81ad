#pragma once
// GStreamer caps of the engine's table formats, for every pipeline that delivers or takes one (the
// capture, the player, the output). Engine-internal.

#include "engine/core/formats.h"
#include "engine/core/gst_handles.h"

namespace engine {

// Raw audio caps of a table format (unpositioned channels beyond stereo, as capture cards deliver
// them: channel 1 is channel 1, whatever is on it).
CapsPtr audioCapsOf(const AudioFormat& format);

}  // namespace engine
