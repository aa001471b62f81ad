#pragma once
// Routing audio channels through audioconvert's mix matrix. Engine-internal.

#include <gst/gst.h>

namespace engine {

// Makes `convert` (an audioconvert) deliver `outputs` channels from `inputs`: output n carries input
// `firstInput + n`, unchanged; the other inputs are left out and an output without such an input is
// silent. audioconvert needs the matrix wherever the channels carry no positions (capture cards'
// channels beyond the first two), as it will not mix those by itself.
void routeChannels(GstElement* convert, int inputs, int outputs, int firstInput = 0);

}  // namespace engine
