/*
 * Turns the caption metas on video buffers into field-1 pairs, runs them through one decoder, and
 * hands the resulting text to weakly held displays. One mutex guards the decoder, the current text
 * and the display list. Text is published only when the decoder reports a change and the new text
 * differs from the last one published.
 */
#include "engine/captions/cea608_feed.h"

#include <gst/video/video.h>

#include <algorithm>

#include "engine/captions/closed_caption_display.h"

namespace engine {

namespace {

bool knownFormat(GstVideoCaptionType type) {
    return type == GST_VIDEO_CAPTION_TYPE_CEA608_RAW || type == GST_VIDEO_CAPTION_TYPE_CEA608_S334_1A ||
           type == GST_VIDEO_CAPTION_TYPE_CEA708_RAW || type == GST_VIDEO_CAPTION_TYPE_CEA708_CDP;
}

}  // namespace

void Cea608Feed::onVideo(GstBuffer* buffer) {
    const GType api = GST_VIDEO_CAPTION_META_API_TYPE;
    // Buffers without caption meta return here before taking the lock.
    if (buffer == nullptr || gst_buffer_get_meta(buffer, api) == nullptr) return;
    gpointer state = nullptr;
    bool changed = false;
    std::lock_guard lock(mutex_);
    while (GstMeta* meta = gst_buffer_iterate_meta_filtered(buffer, &state, api)) {
        const auto* caption = reinterpret_cast<const GstVideoCaptionMeta*>(meta);
        // Only these four types map onto CaptionDataFormat, whose values equal GStreamer's, so the
        // cast below is valid for them alone.
        if (!knownFormat(caption->caption_type)) continue;
        const auto format = static_cast<CaptionDataFormat>(caption->caption_type);
        for (const Cea608Pair& pair : cea608FieldOnePairs(format, caption->data, caption->size))
            changed = decoder_.feed(pair) || changed;
    }
    if (!changed) return;
    QString text = decoder_.text();
    // A reported change can still end in the same text, for example when a pop-on swap shows an
    // identical caption.
    if (text == text_) return;
    text_ = std::move(text);
    publishLocked();
}

void Cea608Feed::reset() {
    std::lock_guard lock(mutex_);
    decoder_.reset();
    if (text_.isEmpty()) return;
    text_.clear();
    publishLocked();
}

void Cea608Feed::subscribe(const std::shared_ptr<ClosedCaptionDisplay>& display) {
    if (!display) return;
    QString text;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(displays_, [&](const std::weak_ptr<ClosedCaptionDisplay>& d) {
            // An earlier entry for the same display is removed so that it is not told twice, and
            // expired entries are pruned at the same time.
            return d.expired() || d.lock() == display;
        });
        displays_.push_back(display);
        text = text_;
    }
    display->setCaptionText(text);
}

void Cea608Feed::unsubscribe(const ClosedCaptionDisplay* display) {
    std::lock_guard lock(mutex_);
    // Matches by address because the caller holds only a raw pointer; expired entries are dropped
    // on the same pass.
    std::erase_if(displays_, [&](const std::weak_ptr<ClosedCaptionDisplay>& d) {
        const std::shared_ptr<ClosedCaptionDisplay> held = d.lock();
        return !held || held.get() == display;
    });
}

QString Cea608Feed::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void Cea608Feed::publishLocked() {
    // Under the lock, so that displays see the texts in the order they were decoded; a display only
    // takes its own short lock.
    for (const std::weak_ptr<ClosedCaptionDisplay>& d : displays_)
        if (std::shared_ptr<ClosedCaptionDisplay> held = d.lock()) held->setCaptionText(text_);
}

}  // namespace engine
