// The waveform drawn over the player's picture: on each pixel layout the player hands out, and never
// with sound kept from before it was switched on or from the previous item.

#include "engine/player/waveform_overlay.h"

#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Light green, as the overlay draws it (Y'CbCr, BT.601).
constexpr int kTraceLuma = 200;
constexpr int kTraceCb = 64;
constexpr int kTraceCr = 40;

// `frames` of stereo 16-bit sound at 48 kHz: a 1 kHz tone at half scale, or silence.
engine::SamplePtr sound(int frames, bool tone) {
    std::vector<gint16> samples(static_cast<std::size_t>(frames) * 2, 0);
    if (tone)
        for (int i = 0; i < frames; ++i)
            samples[static_cast<std::size_t>(i) * 2] = samples[static_cast<std::size_t>(i) * 2 + 1] =
                static_cast<gint16>(16000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    engine::BufferPtr buffer(gst_buffer_new_memdup(samples.data(), samples.size() * sizeof(gint16)));
    engine::CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate",
                                             G_TYPE_INT, 48000, "channels", G_TYPE_INT, 2, "layout",
                                             G_TYPE_STRING, "interleaved", nullptr));
    return engine::SamplePtr(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

// A black picture of `format`.
engine::SamplePtr blackPicture(GstVideoFormat format) {
    GstVideoInfo info;
    gst_video_info_set_format(&info, format, kWidth, kHeight);
    engine::BufferPtr buffer(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_WRITE));
    const guint8 black[3] = {16, 128, 128};
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c); ++y)
            for (int x = 0; x < GST_VIDEO_FRAME_COMP_WIDTH(&frame, c); ++x)
                static_cast<guint8*>(GST_VIDEO_FRAME_COMP_DATA(
                    &frame, c))[y * GST_VIDEO_FRAME_COMP_STRIDE(&frame, c) +
                                x * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c)] = black[c];
    gst_video_frame_unmap(&frame);
    engine::CapsPtr caps(gst_video_info_to_caps(&info));
    return engine::SamplePtr(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

// Pixels of `picture` whose luma and chroma are the trace's colour.
int tracePixels(GstSample* picture) {
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(picture)));
    GstVideoFrame frame;
    EXPECT_TRUE(gst_video_frame_map(&frame, &info, gst_sample_get_buffer(picture), GST_MAP_READ));
    const auto component = [&](int c, int x, int y) {
        const int cx = x >> GST_VIDEO_FORMAT_INFO_W_SUB(info.finfo, c);
        const int cy = y >> GST_VIDEO_FORMAT_INFO_H_SUB(info.finfo, c);
        return static_cast<const guint8*>(GST_VIDEO_FRAME_COMP_DATA(
            &frame,
            c))[cy * GST_VIDEO_FRAME_COMP_STRIDE(&frame, c) + cx * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c)];
    };
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (component(0, x, y) == kTraceLuma && component(1, x, y) == kTraceCb &&
                component(2, x, y) == kTraceCr)
                ++count;
    gst_video_frame_unmap(&frame);
    return count;
}

TEST(WaveformOverlay, DrawsTheTraceOnEveryPixelLayoutThePlayerDelivers) {
    engine::initialize();
    struct Row {
        const char* name;
        GstVideoFormat format;
    };
    const Row rows[] = {{"4:2:0 planar", GST_VIDEO_FORMAT_I420}, {"4:2:2 packed", GST_VIDEO_FORMAT_UYVY}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::WaveformOverlay overlay;
        overlay.setOn(true);
        overlay.onAudio(sound(1600, true).get());
        const engine::SamplePtr picture = blackPicture(row.format);
        const engine::SamplePtr drawn = overlay.draw(picture.get());
        ASSERT_TRUE(drawn);
        // A trace across the picture, several pixels high where the tone peaks; the picture handed in
        // stays as it was.
        EXPECT_GT(tracePixels(drawn.get()), kWidth);
        EXPECT_EQ(tracePixels(picture.get()), 0);
    }
}

TEST(WaveformOverlay, SoundFromBeforeIsNeverDrawnOverNewPictures) {
    engine::initialize();
    struct Row {
        const char* name;
        void (*between)(engine::WaveformOverlay&);
    };
    const Row rows[] = {
        {"another item starts", [](engine::WaveformOverlay& o) { o.clear(); }},
        {"switched off and on again",
         [](engine::WaveformOverlay& o) {
             o.setOn(false);
             o.setOn(true);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::WaveformOverlay overlay;
        overlay.setOn(true);
        overlay.onAudio(sound(1600, true).get());
        const engine::SamplePtr picture = blackPicture(GST_VIDEO_FORMAT_I420);
        ASSERT_TRUE(overlay.draw(picture.get())) << "the tone draws a trace";
        row.between(overlay);
        // The new item's first sound, shorter than a picture's time: silence, so nothing is drawn.
        overlay.onAudio(sound(480, false).get());
        EXPECT_FALSE(overlay.draw(picture.get()));
    }
}

}  // namespace
