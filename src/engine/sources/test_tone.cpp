#include "engine/sources/test_tone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/format_caps.h"
#include "engine/core/gst_handles.h"
#include "engine/sources/capture_branch.h"

namespace engine {

namespace {

// The gain of each channel, applied to the full-scale sine the source makes on all of them. Done on
// the samples because audioconvert will not mix into channels without positions.
struct ToneGains {
    std::vector<double> gains;
    bool wide = false;  // 32-bit samples, else 16-bit
};

template <typename Sample>
void scale(GstMapInfo& map, const std::vector<double>& gains) {
    auto* samples = reinterpret_cast<Sample*>(map.data);
    const std::size_t channels = gains.size();
    const std::size_t count = map.size / sizeof(Sample);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<Sample>(std::lround(samples[i] * gains[i % channels]));
}

GstPadProbeReturn applyGains(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const auto* tone = static_cast<const ToneGains*>(data);
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
    if (tone->wide)
        scale<std::int32_t>(map, tone->gains);
    else
        scale<std::int16_t>(map, tone->gains);
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

}  // namespace

GstElement* addTestTone(GstBin* bin, const AudioFormat& format) {
    GstElement* source = addElement(bin, "audiotestsrc", kAudioDeviceElement);
    // A full-scale sine on every channel, 20 ms buffers; each channel then takes its own level.
    g_object_set(source, "is-live", TRUE, "freq", 1000.0, "volume", 1.0, "samplesperbuffer", format.rate / 50,
                 nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "wave", "sine");
    GstElement* filter = addElement(bin, "capsfilter");
    CapsPtr caps = audioCapsOf(format);
    g_object_set(filter, "caps", caps.get(), nullptr);
    linkChain({source, filter}, QStringLiteral("The test tone elements %1 and %2 do not fit together."));

    auto* tone = new ToneGains;
    tone->wide = format.bits == 32;
    for (int k = 1; k <= std::max(1, format.channels); ++k)
        tone->gains.push_back(std::pow(10.0, testToneLevelDb(k) / 20.0));
    PadPtr pad(gst_element_get_static_pad(filter, "src"));
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &applyGains, tone,
                      [](gpointer data) { delete static_cast<ToneGains*>(data); });
    return filter;
}

}  // namespace engine
