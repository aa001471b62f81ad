#pragma once
// Shortens exact seeks into long-GOP H.264. After a seek to a frame between key frames the decoder has
// to decode from the key frame before it up to that frame, and every picture before the target is
// decoded only to be clipped away. Pictures that no other picture refers to (nal_ref_idc 0 in every
// slice) can be left out of that lead-in without changing any picture that is shown; with B-frames that
// is about a third of the pictures. Everything else passes untouched: pictures from the target on,
// reference pictures, other formats, and streams whose pictures carry no usable times.
//
// Engine-internal. attach() puts probes on a decoder's input pad; their state lives as long as the pad.
// The probes run on the decoder's streaming thread.

#include <gst/gst.h>

namespace engine {

class SeekLeadInSkipper {
public:
    // Watches what `decoder` receives from now on. Any video decoder may be given: the probes act only
    // while its input is H.264 in access units.
    static void attach(GstElement* decoder);
};

}  // namespace engine
