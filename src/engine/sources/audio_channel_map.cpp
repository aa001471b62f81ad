#include "engine/sources/audio_channel_map.h"

#include <gst/audio/audio.h>

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/error.h"

namespace engine {

struct AudioChannelMap::Shared {
    std::mutex mutex;
    std::vector<int> map;
};

namespace {

// What the probe of one pad knows: the map it follows and the layout of the samples it sees.
struct PadState {
    std::shared_ptr<AudioChannelMap::Shared> shared;
    int channels = 0;
    int sampleBytes = 0;
    std::vector<int> map;  // a copy taken per buffer, so the lock is held only for the copy
    std::vector<unsigned char> frame;
};

void remap(PadState& state, GstBuffer* buffer) {
    const int channels = state.channels;
    const int width = state.sampleBytes;
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(width);
    GstMapInfo info;
    if (!gst_buffer_map(buffer, &info, GST_MAP_READWRITE)) return;
    state.frame.resize(frameBytes);
    const std::size_t frames = info.size / frameBytes;
    const int mapped = std::min<int>(channels, static_cast<int>(state.map.size()));
    for (std::size_t f = 0; f < frames; ++f) {
        unsigned char* samples = info.data + f * frameBytes;
        std::memcpy(state.frame.data(), samples, frameBytes);
        for (int out = 0; out < mapped; ++out) {
            const int in = state.map[static_cast<std::size_t>(out)];
            unsigned char* target = samples + static_cast<std::size_t>(out) * width;
            // Silence is all-zero bytes for the signed and floating formats a live source delivers.
            if (in < 0 || in >= channels)
                std::memset(target, 0, static_cast<std::size_t>(width));
            else
                std::memcpy(target, state.frame.data() + static_cast<std::size_t>(in) * width,
                            static_cast<std::size_t>(width));
        }
    }
    gst_buffer_unmap(buffer, &info);
}

GstPadProbeReturn onData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* state = static_cast<PadState*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo audio;
            if (gst_audio_info_from_caps(&audio, caps) &&
                GST_AUDIO_INFO_LAYOUT(&audio) == GST_AUDIO_LAYOUT_INTERLEAVED) {
                state->channels = GST_AUDIO_INFO_CHANNELS(&audio);
                state->sampleBytes = GST_AUDIO_INFO_WIDTH(&audio) / 8;
            } else {
                state->channels = 0;
            }
        }
        return GST_PAD_PROBE_OK;
    }
    {
        std::lock_guard lock(state->shared->mutex);
        state->map = state->shared->map;
    }
    if (state->map.empty() || state->channels <= 0 || state->sampleBytes <= 0) return GST_PAD_PROBE_OK;
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    remap(*state, buffer);
    return GST_PAD_PROBE_OK;
}

}  // namespace

AudioChannelMap::AudioChannelMap() : shared_(std::make_shared<Shared>()) {}

AudioChannelMap::~AudioChannelMap() = default;

std::vector<int> AudioChannelMap::parse(const QString& text) {
    std::vector<int> map;
    if (text.trimmed().isEmpty()) return map;
    for (const QString& item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int channel = item.trimmed().toInt(&ok, 10);
        if (!ok)
            throw Error(
                QStringLiteral("The audio channel map \"%1\" is not a list of channel numbers separated "
                               "by commas.")
                    .arg(text));
        map.push_back(channel);
    }
    return map;
}

void AudioChannelMap::setText(const QString& text) {
    std::vector<int> map = parse(text);
    std::lock_guard lock(shared_->mutex);
    shared_->map = std::move(map);
}

void AudioChannelMap::attach(GstPad* pad) {
    auto* state = new PadState;
    state->shared = shared_;
    gst_pad_add_probe(
        pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &onData, state, [](gpointer data) { delete static_cast<PadState*>(data); });
}

}  // namespace engine
