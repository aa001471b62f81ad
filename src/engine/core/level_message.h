#pragma once
// Reading the messages of GStreamer's "level" element. Engine-internal.

#include <gst/gst.h>

namespace engine {

// Copies the peak of each channel (dB) of a "level" element message into `peaksDb`, at most `capacity`
// of them, and returns how many; -1 when `message` is no level reading.
int levelPeaks(GstMessage* message, double* peaksDb, int capacity);

}  // namespace engine
