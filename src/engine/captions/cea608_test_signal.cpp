/*
 * Adds test captions to a video stream. A buffer probe on an element's source pad starts a pop-on
 * caption showing the buffer's running time at each two-second boundary and queues its byte pairs.
 * It then takes one pair from the queue for each buffer and attaches it as a single CEA-708 raw
 * cc_data triplet in the buffer's caption meta. The queue and the next due time live in a
 * TestCaptions object owned by the probe.
 */
#include "engine/captions/cea608_test_signal.h"

#include <gst/video/video.h>

#include <QString>
#include <deque>

#include "engine/captions/cea608_encoder.h"
#include "engine/core/gst_handles.h"

namespace engine {

namespace {

constexpr GstClockTime kCaptionPeriod = 2 * GST_SECOND;

struct TestCaptions {
    GstClockTime nextCaption = 0;
    std::deque<Cea608Pair> pending;
};

QString captionAt(GstClockTime time) {
    const quint64 seconds = time / GST_SECOND;
    return QStringLiteral("Test caption %1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* captions = static_cast<TestCaptions*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr) return GST_PAD_PROBE_OK;
    const GstClockTime time = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(time) && time >= captions->nextCaption) {
        for (const Cea608Pair& pair : cea608PopOnCaption(captionAt(time))) captions->pending.push_back(pair);
        // Rounds down to the period, then steps to the next boundary: a buffer at 5.3 s gives 5.3
        // − 1.3 + 2 = 6 s, so a late start does not trigger a burst of captions.
        captions->nextCaption = time - time % kCaptionPeriod + kCaptionPeriod;
    }
    // A default Cea608Pair is sent whenever the queue is empty, so every buffer carries exactly
    // one triplet.
    Cea608Pair pair;  // padding while nothing is to be sent
    if (!captions->pending.empty()) {
        pair = captions->pending.front();
        captions->pending.pop_front();
    }
    // One cc_data triplet: valid, field 1, then the pair.
    const guint8 triplet[3] = {0xfc, pair.first, pair.second};
    // The writable buffer may be a copy, which is why the probe's data is replaced with it below.
    buffer = gst_buffer_make_writable(buffer);
    gst_buffer_add_video_caption_meta(buffer, GST_VIDEO_CAPTION_TYPE_CEA708_RAW, triplet, sizeof triplet);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

}  // namespace

void addTestCaptions(GstElement* element) {
    PadPtr pad(gst_element_get_static_pad(element, "src"));
    if (!pad) return;
    // The probe owns its TestCaptions; the destroy notify deletes it when the probe goes away.
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, &onBuffer, new TestCaptions,
                      [](gpointer data) { delete static_cast<TestCaptions*>(data); });
}

}  // namespace engine
