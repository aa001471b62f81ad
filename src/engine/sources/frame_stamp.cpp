/*
 * Counts every buffer that leaves an element's source pad and paints that count, as 32 white or
 * black blocks, over the top lines of the picture. One pad probe handles both buffers and
 * downstream events: a caps event refreshes the cached picture layout and decides whether the
 * format is one of the two packed 4:2:2 layouts the painter writes, and each buffer then advances
 * the count and, if drawable, is made writable, mapped and painted. The probe owns its state,
 * which GStreamer deletes through the destroy callback when the probe goes away.
 */
#include "engine/sources/frame_stamp.h"

#include <gst/video/video.h>

#include <cstdint>
#include <cstring>

#include "engine/core/gst_handles.h"

namespace engine {

namespace {

// Per-probe state, touched only from the probe callback; count is the number of buffers seen so
// far, drawable says whether the current caps can be painted.
struct StampState {
    std::uint32_t count = 0;
    // The picture layout, read once per caps event instead of once per frame.
    GstVideoInfo info{};
    bool drawable = false;
};

// Studio-range levels, so that the stamp survives any encoder's clipping.
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kNeutral = 128;

// Writes the bits into plane 0, which holds all samples of a packed 4:2:2 picture, four bytes for
// each pair of pixels.
void draw(GstVideoFrame& frame, std::uint32_t count) {
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int lines = frameStampLines(GST_VIDEO_FRAME_HEIGHT(&frame));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    auto* data = static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const bool uyvy = GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_UYVY;
    // Pixels in pairs (one chroma sample for two lumas); each pair takes the bit of its left pixel.
    for (int x = 0; x + 1 < width; x += 2) {
        // Maps the pixel column to a bit, most significant at the left; at width 1920, x = 0 gives
        // bit 31, x = 60 gives 60 * 32 / 1920 = 1 and so bit 30, and x = 1918 gives bit 0, so each
        // block is 60 pixels wide.
        const int bit = 31 - (x * 32 / width);
        const std::uint8_t luma = (count >> bit) & 1u ? kWhite : kBlack;
        // UYVY stores chroma, luma, chroma, luma and YUY2 luma, chroma, luma, chroma; both get
        // neutral chroma so the blocks are pure grey levels.
        std::uint8_t* pair = data + x * 2;
        if (uyvy) {
            pair[0] = kNeutral;
            pair[1] = luma;
            pair[2] = kNeutral;
            pair[3] = luma;
        } else {  // YUY2
            pair[0] = luma;
            pair[1] = kNeutral;
            pair[2] = luma;
            pair[3] = kNeutral;
        }
    }
    // Every line of the stamp is the same: copy the first.
    const std::size_t rowBytes = static_cast<std::size_t>(width / 2) * 4;
    // Only width / 2 pairs are copied, so with an odd width the last pixel is never written by
    // either loop.
    for (int y = 1; y < lines; ++y) std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, data, rowBytes);
}

GstPadProbeReturn onData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<StampState*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            state->drawable = caps && gst_video_info_from_caps(&state->info, caps) &&
                              (GST_VIDEO_INFO_FORMAT(&state->info) == GST_VIDEO_FORMAT_UYVY ||
                               GST_VIDEO_INFO_FORMAT(&state->info) == GST_VIDEO_FORMAT_YUY2);
        }
        return GST_PAD_PROBE_OK;
    }
    // The count advances for every buffer, even ones not painted, so it stays the number of frames
    // since the probe was added.
    const std::uint32_t count = state->count++;
    if (!state->drawable) return GST_PAD_PROBE_OK;
    // gst_buffer_make_writable may return a copy; it is put back into the probe info so the next
    // element receives the painted buffer and not the original.
    GstBuffer* buffer = gst_buffer_make_writable(gst_pad_probe_info_get_buffer(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &state->info, buffer, GST_MAP_WRITE)) return GST_PAD_PROBE_OK;
    draw(frame, count);
    gst_video_frame_unmap(&frame);
    return GST_PAD_PROBE_OK;
}

}  // namespace

// Rounds 40/1080 of the height to the nearest line: 1080 gives (43200 + 540) / 1080 = 40, 720
// gives 29340 / 1080 = 27, and a height of 10 gives 0, raised to 1.
int frameStampLines(int height) {
    const int lines = (40 * height + 540) / 1080;
    return lines > 0 ? lines : 1;
}

// Without a static "src" pad the element is left unstamped; the probe watches both buffers and
// downstream events so caps arrive before the frames they describe.
void addFrameStamp(GstElement* element) {
    PadPtr pad(gst_element_get_static_pad(element, "src"));
    if (!pad) return;
    gst_pad_add_probe(pad.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &onData, new StampState,
                      [](gpointer data) { delete static_cast<StampState*>(data); });
}

}  // namespace engine
