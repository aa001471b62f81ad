#include "engine/player/waveform_overlay.h"

#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Sound older than this is not drawn: the picture is held, not playing.
constexpr auto kFresh = std::chrono::milliseconds(200);
// Light green in Y'CbCr (BT.601).
constexpr guint8 kLuma = 200;
constexpr guint8 kCb = 64;
constexpr guint8 kCr = 40;

}  // namespace

void WaveformOverlay::setOn(bool on) {
    // Sound kept from before it was switched off is not drawn over new pictures.
    if (on && !on_.load()) clear();
    on_ = on;
}

void WaveformOverlay::clear() {
    std::lock_guard lock(mutex_);
    ring_.fill(0.0f);
    next_ = 0;
    lastSound_ = {};
}

void WaveformOverlay::onAudio(GstSample* sample) {
    if (!on()) return;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* caps = gst_sample_get_caps(sample) != nullptr
                                   ? gst_caps_get_structure(gst_sample_get_caps(sample), 0)
                                   : nullptr;
    if (buffer == nullptr || caps == nullptr) return;
    int channels = 0;
    gst_structure_get_int(caps, "channels", &channels);
    const char* format = gst_structure_get_string(caps, "format");
    const bool wide = g_strcmp0(format, "S32LE") == 0;
    if (channels <= 0 || (!wide && g_strcmp0(format, "S16LE") != 0)) return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    const std::size_t width = wide ? 4 : 2;
    const std::size_t frames = map.size / (width * static_cast<std::size_t>(channels));
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < frames; ++i) {
        const guint8* at = map.data + i * width * static_cast<std::size_t>(channels);
        float value = 0.0f;
        if (wide) {
            gint32 s = 0;
            std::memcpy(&s, at, 4);
            value = static_cast<float>(s) / 2147483648.0f;
        } else {
            gint16 s = 0;
            std::memcpy(&s, at, 2);
            value = static_cast<float>(s) / 32768.0f;
        }
        ring_[next_] = value;
        next_ = (next_ + 1) % kSamples;
    }
    lastSound_ = std::chrono::steady_clock::now();
    gst_buffer_unmap(buffer, &map);
}

SamplePtr WaveformOverlay::draw(GstSample* picture) {
    if (!on()) return {};
    std::vector<float> sound(kSamples);
    {
        std::lock_guard lock(mutex_);
        if (std::chrono::steady_clock::now() - lastSound_ > kFresh) return {};
        for (std::size_t i = 0; i < kSamples; ++i) sound[i] = ring_[(next_ + i) % kSamples];
    }
    GstCaps* caps = gst_sample_get_caps(picture);
    GstBuffer* buffer = gst_sample_get_buffer(picture);
    GstVideoInfo info;
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return {};
    // 8-bit Y'CbCr, packed or planar, whatever the chroma subsampling: what the player delivers.
    const GstVideoFormatInfo* layout = info.finfo;
    if (!GST_VIDEO_FORMAT_INFO_IS_YUV(layout) || GST_VIDEO_FORMAT_INFO_N_COMPONENTS(layout) != 3 ||
        GST_VIDEO_FORMAT_INFO_IS_TILED(layout))
        return {};
    for (int c = 0; c < 3; ++c)
        if (GST_VIDEO_FORMAT_INFO_DEPTH(layout, c) != 8) return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    // The trace lives in the lower quarter of the picture, centred in it.
    const int centre = height * 7 / 8;
    const float scale = static_cast<float>(height) / 8.0f;
    // Columns first, so that silence costs no copy of the picture.
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(width), {0, -1});
    bool any = false;
    for (int x = 0; x < width; ++x) {
        const std::size_t from = static_cast<std::size_t>(x) * kSamples / static_cast<std::size_t>(width);
        const std::size_t to =
            std::max(from + 1, static_cast<std::size_t>(x + 1) * kSamples / static_cast<std::size_t>(width));
        const auto [low, high] =
            std::minmax_element(sound.begin() + static_cast<long>(from),
                                sound.begin() + static_cast<long>(std::min(to, kSamples)));
        const int top = centre - static_cast<int>(std::lround(*high * scale));
        const int bottom = centre - static_cast<int>(std::lround(*low * scale));
        // Less than a pixel either side of the centre is silence: nothing is drawn there.
        if (top >= centre && bottom <= centre) continue;
        columns[static_cast<std::size_t>(x)] = {std::clamp(top, 0, height - 1),
                                                std::clamp(bottom, 0, height - 1)};
        any = true;
    }
    if (!any) return {};

    GstBuffer* copy = gst_buffer_copy_deep(buffer);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, copy, GST_MAP_WRITE)) {
        gst_buffer_unref(copy);
        return {};
    }
    // Each component by its own plane, offset, pixel stride and subsampling, so one loop serves packed
    // 4:2:2 (U Y0 V Y1) and planar 4:2:0 alike. A chroma sample shared with pixels off the trace takes
    // the trace's colour: the line is what must show.
    const guint8 values[3] = {kLuma, kCb, kCr};
    for (int c = 0; c < 3; ++c) {
        auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
        const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
        const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c);
        const int wSub = GST_VIDEO_FORMAT_INFO_W_SUB(layout, c);
        const int hSub = GST_VIDEO_FORMAT_INFO_H_SUB(layout, c);
        for (int x = 0; x < width; ++x) {
            const auto [top, bottom] = columns[static_cast<std::size_t>(x)];
            for (int y = top; y <= bottom; ++y) {
                guint8* at = data + static_cast<std::ptrdiff_t>(y >> hSub) * stride +
                             static_cast<std::ptrdiff_t>(x >> wSub) * step;
                *at = values[c];
            }
        }
    }
    gst_video_frame_unmap(&frame);
    SamplePtr drawn(gst_sample_new(copy, caps, gst_sample_get_segment(picture), nullptr));
    gst_buffer_unref(copy);
    return drawn;
}

}  // namespace engine
