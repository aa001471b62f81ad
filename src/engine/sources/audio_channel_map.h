#pragma once
// The live source's audio remapping, set by its property kPropAudioChannels: a text of integers
// separated by commas, where the k-th number (from 0) names the zero-based source channel that output
// channel k carries; -1, or a channel the source does not deliver, makes it silent. Output channels
// beyond the map carry their own source channel, and the number of channels never changes. An empty
// text ends the remapping. A change applies from the next buffer of sound (20 ms), so recordings and
// previews go on without a gap. Engine-internal.
//
// Threads: setText() on the user-interface thread; the probe attach() installs runs on the capture's
// streaming thread.

#include <gst/gst.h>

#include <QString>
#include <memory>
#include <vector>

namespace engine {

class AudioChannelMap {
public:
    AudioChannelMap();
    ~AudioChannelMap();

    // Takes a new map; throws Error, changing nothing, for a text that is not integers and commas.
    void setText(const QString& text);
    // The map as numbers; empty when there is no remapping.
    static std::vector<int> parse(const QString& text);

    // Remaps every buffer of interleaved samples that leaves `pad` from now on, for as long as the pad
    // lives (a rebuilt pipeline is attached again).
    void attach(GstPad* pad);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace engine
