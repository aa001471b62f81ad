/*
 * Builds raw interleaved audio caps from a table format.
 */
#include "engine/core/format_caps.h"

namespace engine {

CapsPtr audioCapsOf(const AudioFormat& format) {
    // Any sample width other than 32 becomes S16LE; the table holds only 16-bit and 32-bit
    // formats.
    CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING,
                                     format.bits == 32 ? "S32LE" : "S16LE", "layout", G_TYPE_STRING,
                                     "interleaved", "rate", G_TYPE_INT, format.rate, "channels", G_TYPE_INT,
                                     format.channels, nullptr));
    // A zero channel-mask marks the channels as unpositioned; mono and stereo go without a mask.
    if (format.channels > 2)
        gst_caps_set_simple(caps.get(), "channel-mask", GST_TYPE_BITMASK, static_cast<guint64>(0), nullptr);
    return caps;
}

}  // namespace engine
