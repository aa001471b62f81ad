#pragma once
// Captions for the built-in test pattern: every two seconds a new pop-on caption naming the running
// time ("Test caption 00:00:04"), sent one byte pair per frame in the caption meta of the video
// buffers, as a card delivers captions from its ancillary data. Engine-internal.

#include <gst/gst.h>

namespace engine {

// Attaches the captions to every buffer leaving `element`'s source pad (user-interface thread; the
// captions are then made on that pad's streaming thread).
void addTestCaptions(GstElement* element);

}  // namespace engine
