#include "engine/player/seek_lead_in_skipper.h"

#include "engine/core/gst_handles.h"
#include "engine/media/h264_access_unit.h"

namespace engine {

namespace {

// What the probes know of one decoder's input; touched only on its streaming thread.
struct LeadIn {
    bool h264 = false;
    int nalLengthSize = 0;
    GstClockTime frameDuration = GST_CLOCK_TIME_NONE;
    GstSegment segment{};
    bool haveSegment = false;
    bool discontPending = false;
};

void readCaps(LeadIn& state, GstCaps* caps) {
    state.h264 = false;
    state.frameDuration = GST_CLOCK_TIME_NONE;
    if (caps == nullptr || gst_caps_is_empty(caps)) return;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    if (!gst_structure_has_name(s, "video/x-h264")) return;
    // Only whole access units can be judged: one buffer is one picture.
    if (g_strcmp0(gst_structure_get_string(s, "alignment"), "au") != 0) return;
    const gchar* format = gst_structure_get_string(s, "stream-format");
    if (g_strcmp0(format, "byte-stream") == 0) {
        state.nalLengthSize = 0;
    } else if (g_strcmp0(format, "avc") == 0 || g_strcmp0(format, "avc3") == 0) {
        const GValue* value = gst_structure_get_value(s, "codec_data");
        if (value == nullptr || !GST_VALUE_HOLDS_BUFFER(value)) return;
        GstMapInfo map;
        GstBuffer* codecData = gst_value_get_buffer(value);
        if (!gst_buffer_map(codecData, &map, GST_MAP_READ)) return;
        // The decoder configuration record keeps the length size, less one, in its fifth byte.
        const int lengthSize = map.size >= 5 ? (map.data[4] & 0x3) + 1 : 0;
        gst_buffer_unmap(codecData, &map);
        if (lengthSize != 1 && lengthSize != 2 && lengthSize != 4) return;
        state.nalLengthSize = lengthSize;
    } else {
        return;
    }
    gint num = 0;
    gint den = 0;
    if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
        state.frameDuration = gst_util_uint64_scale_int(GST_SECOND, den, num);
    state.h264 = true;
}

// Whether the picture ends before the segment starts, so the decoder would clip it away; false when
// its times are not known.
bool beforeStart(const LeadIn& state, GstBuffer* buffer) {
    if (!state.haveSegment || state.segment.format != GST_FORMAT_TIME || state.segment.rate <= 0.0)
        return false;
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) return false;
    const GstClockTime duration =
        GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : state.frameDuration;
    if (!GST_CLOCK_TIME_IS_VALID(duration) || duration == 0) return false;
    return GST_BUFFER_PTS(buffer) + duration <= state.segment.start;
}

bool unreferencedBuffer(const LeadIn& state, GstBuffer* buffer) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
    const bool result = isUnreferencedAccessUnit(map.data, map.size, state.nalLengthSize);
    gst_buffer_unmap(buffer, &map);
    return result;
}

GstPadProbeReturn onData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto& state = *static_cast<LeadIn*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        switch (GST_EVENT_TYPE(event)) {
            case GST_EVENT_CAPS: {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                readCaps(state, caps);
                break;
            }
            case GST_EVENT_SEGMENT:
                gst_event_copy_segment(event, &state.segment);
                state.haveSegment = true;
                state.discontPending = false;
                break;
            default:
                break;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr || !state.h264) return GST_PAD_PROBE_OK;
    if (beforeStart(state, buffer) && unreferencedBuffer(state, buffer)) {
        // A gap in the data must still reach the decoder, on the next picture it gets.
        if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) state.discontPending = true;
        return GST_PAD_PROBE_DROP;
    }
    if (state.discontPending) {
        state.discontPending = false;
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace

void SeekLeadInSkipper::attach(GstElement* decoder) {
    PadPtr pad(gst_element_get_static_pad(decoder, "sink"));
    if (!pad) return;
    auto* state = new LeadIn;
    gst_segment_init(&state->segment, GST_FORMAT_UNDEFINED);
    gst_pad_add_probe(
        pad.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &onData, state, [](gpointer p) { delete static_cast<LeadIn*>(p); });
}

}  // namespace engine
