#pragma once
// The closed captions of one producer: decodes the caption data its video buffers carry (the caption
// meta a card's ancillary data or a file's decoder attaches) and hands the text on air to the
// caption displays of the previews started on it. Engine-internal; the producer's hub owns it.
//
// Threads: onVideo() and reset() run on the producer's streaming thread (reset() also on the
// user-interface thread when the producer stops); the others on the user-interface thread. Displays
// receive their text on the thread that decoded it, which they allow.

#include <gst/gst.h>

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/captions/cea608_decoder.h"

namespace engine {

class ClosedCaptionDisplay;

class Cea608Feed {
public:
    // Decodes the caption data of one video buffer; buffers without any cost one meta lookup.
    void onVideo(GstBuffer* buffer);
    // Forgets the stream (the producer stopped or restarted); displays are cleared.
    void reset();

    // The display shows this producer's captions from now on, starting with the caption on air.
    void subscribe(const std::shared_ptr<ClosedCaptionDisplay>& display);
    void unsubscribe(const ClosedCaptionDisplay* display);

    QString text() const;

private:
    void publishLocked();

    mutable std::mutex mutex_;
    Cea608Decoder decoder_;
    QString text_;
    std::vector<std::weak_ptr<ClosedCaptionDisplay>> displays_;
};

}  // namespace engine
