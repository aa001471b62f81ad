#pragma once
// The machine-readable stamp of the built-in test pattern: the number of frames since the source
// started, as 32 bits, most significant first, drawn as 32 blocks side by side across the top of the
// picture (each 1/32 of the width, 40 lines of 1080 and in proportion at other heights), white for 1
// and black for 0. It tells which moment of the source a picture comes from, wherever it ends up
// (a delayed delivery, a recorded file). Engine-internal; the probe runs on the streaming thread.

#include <gst/gst.h>

namespace engine {

// Lines of the stamp at a picture height: 40 of 1080, at least one.
int frameStampLines(int height);

// Draws the stamp on every buffer leaving `element`'s source pad (8-bit 4:2:2 packed pictures), the
// count starting at zero now.
void addFrameStamp(GstElement* element);

}  // namespace engine
