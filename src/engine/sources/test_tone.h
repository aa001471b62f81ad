#pragma once
// The built-in test tone: 1 kHz on every channel the format asks for, channel k (from 1) peaking at
// -(6 + 2k) dBFS, so that each channel can be told apart by its level (after a remap, by ear or by a
// meter). Engine-internal; user-interface thread.

#include <gst/gst.h>

#include "engine/core/formats.h"

namespace engine {

// Peak level of channel `k` (from 1) of the tone, in dBFS.
inline double testToneLevelDb(int k) { return -(6.0 + 2.0 * k); }

// Adds the tone's elements to `bin` and returns the last one, whose source pad delivers `format`.
GstElement* addTestTone(GstBin* bin, const AudioFormat& format);

}  // namespace engine
