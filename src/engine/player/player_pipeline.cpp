#include "engine/player/player_pipeline.h"

#include <gst/video/video.h>

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "engine/core/channel_matrix.h"
#include "engine/core/error.h"
#include "engine/core/format_caps.h"
#include "engine/core/text.h"
#include "engine/player/seek_lead_in_skipper.h"

namespace engine {

namespace {

constexpr GstClockTime kLevelInterval = 40 * GST_MSECOND;
constexpr GstClockTime kPoll = 50 * GST_MSECOND;

constexpr char kLinkRefusal[] = "The player cannot connect %1 to %2.";

GstElement* addCapsFilter(GstBin* bin, CapsPtr caps) {
    GstElement* filter = addElement(bin, "capsfilter");
    g_object_set(filter, "caps", caps.get(), nullptr);
    return filter;
}

// The pixel layouts the player hands out: 4:2:0 planar, what almost every file decodes to, and the
// 4:2:2 of capture cards. The converter keeps the decoder's own layout when it is one of them and takes
// the nearer one otherwise, so a clip is never converted twice (once here, back again in a writer or
// an encoder that takes 4:2:0) and 4:2:2 material keeps its colour resolution for the output card.
constexpr const char* kPictureLayouts[] = {"I420", "UYVY"};

CapsPtr videoCapsOf(const VideoFormat& format) {
    // Progressive frames at the format's frame rate; scaled with borders to its picture shape.
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                                     format.height, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                                     format.rateDenominator, "pixel-aspect-ratio", GST_TYPE_FRACTION,
                                     format.pixelAspectNumerator, format.pixelAspectDenominator, nullptr));
    GValue layouts = G_VALUE_INIT;
    gst_value_list_init(&layouts, std::size(kPictureLayouts));
    for (const char* layout : kPictureLayouts) {
        GValue name = G_VALUE_INIT;
        g_value_init(&name, G_TYPE_STRING);
        g_value_set_static_string(&name, layout);
        gst_value_list_append_and_take_value(&layouts, &name);
    }
    gst_structure_take_value(gst_caps_get_structure(caps.get(), 0), "format", &layouts);
    return caps;
}

// Elements of a description that would write or show something: a catalogue text may only read.
QString firstSinkIn(GstBin* bin) {
    QString found;
    GstIterator* raw = gst_bin_iterate_recurse(bin);
    GValue value = G_VALUE_INIT;
    bool done = false;
    while (!done && found.isEmpty()) {
        switch (gst_iterator_next(raw, &value)) {
            case GST_ITERATOR_OK: {
                auto* element = GST_ELEMENT(g_value_get_object(&value));
                GstElementFactory* factory = gst_element_get_factory(element);
                const gchar* klass =
                    factory != nullptr ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS)
                                       : nullptr;
                if (klass != nullptr && g_strstr_len(klass, -1, "Sink") != nullptr)
                    found = utf8(GST_OBJECT_NAME(element));
                g_value_reset(&value);
                break;
            }
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(raw);
                break;
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&value);
    gst_iterator_free(raw);
    return found;
}

}  // namespace

PlayerPipeline::PlayerPipeline(Callbacks callbacks, bool item)
    : callbacks_(std::move(callbacks)), item_(item) {
    pipeline_ = RunningPipeline(item ? "player-item" : "player-idle");
    // Every pipeline of the player runs on the system clock, the clock its consumers are aligned to.
    ClockPtr clock(gst_system_clock_obtain());
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_.get()), clock.get());
}

PlayerPipeline::~PlayerPipeline() { pipeline_.stop(); }

void PlayerPipeline::watchBus() {
    RunningPipeline::Handlers handlers;
    handlers.error = [this](const QString& text, bool first) {
        if (first && !opening_ && callbacks_.failed) callbacks_.failed(text);
        return false;
    };
    handlers.endOfStream = [this] {
        if (item_ && !endReported_.exchange(true) && callbacks_.ended) callbacks_.ended();
    };
    handlers.level = [this](const double* peaks, int channels) {
        if (item_ && realAudio_ && callbacks_.level) callbacks_.level(peaks, channels);
    };
    pipeline_.watch(std::move(handlers));
}

std::unique_ptr<PlayerPipeline> PlayerPipeline::forItem(const QString& source, const VideoFormat& video,
                                                        const AudioFormat& audio, Callbacks callbacks) {
    std::unique_ptr<PlayerPipeline> p(new PlayerPipeline(std::move(callbacks), true));
    p->buildTail(video, audio);
    // Decoders appear inside the decoding bins once the stream is known.
    g_signal_connect(p->pipeline_.get(), "deep-element-added", G_CALLBACK(&PlayerPipeline::onElementAdded),
                     nullptr);
    p->addDecoder(source);
    p->watchBus();
    return p;
}

std::unique_ptr<PlayerPipeline> PlayerPipeline::forBackground(bool bars, const VideoFormat& video,
                                                              const AudioFormat& audio, Callbacks callbacks) {
    std::unique_ptr<PlayerPipeline> p(new PlayerPipeline(std::move(callbacks), false));
    p->buildTail(video, audio);
    GstBin* bin = p->pipeline_.bin();
    GstElement* pattern = addElement(bin, "videotestsrc");
    // Chosen once, before it runs: a test source given another pattern while it plays frees its
    // cached picture on the caller's thread while its streaming thread may be copying from it.
    g_object_set(pattern, "is-live", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(pattern), "pattern", bars ? "smpte75" : "black");
    GstElement* silence = addElement(bin, "audiotestsrc");
    g_object_set(silence, "is-live", TRUE, "samplesperbuffer", audio.rate / 50, nullptr);
    gst_util_set_object_arg(G_OBJECT(silence), "wave", "silence");
    linkChain({pattern, p->videoIn_.get()}, QString::fromLatin1(kLinkRefusal));
    linkChain({silence, p->audioIn_.get()}, QString::fromLatin1(kLinkRefusal));
    p->watchBus();
    return p;
}

void PlayerPipeline::buildTail(const VideoFormat& video, const AudioFormat& audio) {
    GstBin* bin = pipeline_.bin();
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &PlayerPipeline::onNewSample;
    callbacks.new_preroll = &PlayerPipeline::onNewPreroll;
    callbacks.eos = &PlayerPipeline::onEos;

    // No queue of its own: each stream's decoder thread (the decoding bin's queue, or a stand-in's
    // source) carries each buffer to its sink and waits there for its moment, as a playing bin does;
    // another thread hand-over per buffer would cost more than the decoding of the sound.
    // Rate first, so frames that are dropped are never scaled; duplicates are references.
    GstElement* rate = addElement(bin, "videorate");
    GstElement* scale = addElement(bin, "videoscale");
    g_object_set(scale, "add-borders", TRUE, nullptr);
    GstElement* convert = addElement(bin, "videoconvert");
    GstElement* vFilter = addCapsFilter(bin, videoCapsOf(video));
    GstElement* vSink = addElement(bin, "appsink", "video_out");
    g_object_set(vSink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(vSink), &callbacks, this, nullptr);
    linkChain({rate, scale, convert, vFilter, vSink}, QString::fromLatin1(kLinkRefusal));
    // The pictures go out described by their layout, so a decoder hands out the padded pictures it
    // decodes into instead of copying each into a plain one; the consumers read them by that layout
    // (or have them copied, those that cannot).
    PadPtr pictures(gst_element_get_static_pad(vSink, "sink"));
    gst_pad_add_probe(
        pictures.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION &&
                !gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr))
                gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    videoIn_ = addRef(rate);
    videoSink_ = addRef(vSink);

    GstElement* aConvert = addElement(bin, "audioconvert");
    GstElement* resample = addElement(bin, "audioresample");
    GstElement* last = nullptr;
    if (audio.channels > 2) {
        // Conversion can only place stereo on unpositioned channels through an explicit matrix.
        CapsPtr stereo(gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, audio.rate, "channels",
                                           G_TYPE_INT, 2, nullptr));
        GstElement* stereoFilter = addCapsFilter(bin, std::move(stereo));
        GstElement* spread = addElement(bin, "audioconvert");
        // Left and right of the programme to the first two channels, silence on the others, as
        // capture cards carry it.
        routeChannels(spread, 2, audio.channels);
        CapsPtr caps = audioCapsOf(audio);
        gst_structure_remove_field(gst_caps_get_structure(caps.get(), 0), "channel-mask");
        GstElement* filter = addCapsFilter(bin, std::move(caps));
        linkChain({aConvert, resample, stereoFilter, spread, filter}, QString::fromLatin1(kLinkRefusal));
        last = filter;
    } else {
        GstElement* filter = addCapsFilter(bin, audioCapsOf(audio));
        linkChain({aConvert, resample, filter}, QString::fromLatin1(kLinkRefusal));
        last = filter;
    }
    GstElement* level = addElement(bin, "level");
    g_object_set(level, "interval", kLevelInterval, "post-messages", item_ ? TRUE : FALSE, nullptr);
    GstElement* aSink = addElement(bin, "appsink", "audio_out");
    g_object_set(aSink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(aSink), &callbacks, this, nullptr);
    linkChain({last, level, aSink}, QString::fromLatin1(kLinkRefusal));
    audioIn_ = addRef(aConvert);
    audioSink_ = addRef(aSink);
}

void PlayerPipeline::addDecoder(const QString& source) {
    GstBin* bin = pipeline_.bin();
    const QByteArray text = source.toUtf8();
    GstElement* decoder = nullptr;
    if (QFileInfo(source).isFile()) {
        GErrorPtr error;
        GError* raw = nullptr;
        GCharPtr uri(gst_filename_to_uri(QFile::encodeName(source).constData(), &raw));
        error.reset(raw);
        if (!uri)
            throw Error(QStringLiteral("The file \"%1\" cannot be opened: %2").arg(source, errorText(raw)));
        decoder = addElement(bin, "uridecodebin");
        g_object_set(decoder, "uri", uri.get(), nullptr);
    } else if (source.contains(QLatin1String("://")) && gst_uri_is_valid(text.constData())) {
        decoder = addElement(bin, "uridecodebin");
        g_object_set(decoder, "uri", text.constData(), nullptr);
    } else if (source.contains(QLatin1Char('!'))) {
        GError* raw = nullptr;
        GstElement* described = gst_parse_bin_from_description_full(text.constData(), TRUE, nullptr,
                                                                    GST_PARSE_FLAG_FATAL_ERRORS, &raw);
        GErrorPtr error(raw);
        if (described == nullptr)
            throw Error(QStringLiteral("The source \"%1\" cannot be read: %2").arg(source, errorText(raw)));
        gst_bin_add(bin, described);
        const QString sink = firstSinkIn(GST_BIN(described));
        if (!sink.isEmpty())
            throw Error(
                QStringLiteral("The source \"%1\" is refused: it contains the output element %2, and a "
                               "clip source may only read.")
                    .arg(source, sink));
        PadPtr out(gst_element_get_static_pad(described, "src"));
        if (!out) throw Error(QStringLiteral("The source \"%1\" gives no output to play.").arg(source));
        decoder = addElement(bin, "decodebin");
        linkChain({described, decoder}, QString::fromLatin1(kLinkRefusal));
    } else {
        throw Error(QStringLiteral("The file \"%1\" does not exist or cannot be read.").arg(source));
    }
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&PlayerPipeline::onPadAdded), this);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&PlayerPipeline::onNoMorePads), this);
}

void PlayerPipeline::onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr) return;
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (klass != nullptr && strstr(klass, "Decoder") != nullptr && strstr(klass, "Video") != nullptr)
        SeekLeadInSkipper::attach(element);
}

void PlayerPipeline::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<PlayerPipeline*>(data);
    CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
    const gchar* name = caps && !gst_caps_is_empty(caps.get())
                            ? gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))
                            : "";
    std::lock_guard lock(self->linkMutex_);
    const bool video = g_str_has_prefix(name, "video/");
    const bool audio = g_str_has_prefix(name, "audio/");
    if ((video && !self->realVideo_) || (audio && !self->realAudio_)) {
        PadPtr target(
            gst_element_get_static_pad(video ? self->videoIn_.get() : self->audioIn_.get(), "sink"));
        if (!gst_pad_is_linked(target.get()) && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, target.get()))) {
            (video ? self->realVideo_ : self->realAudio_) = true;
            gint num = 0;
            gint den = 0;
            if (video &&
                gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &num, &den) &&
                num > 0 && den > 0)
                self->frameDuration_ = static_cast<double>(den) / num;
            return;
        }
    }
    // Further streams (a second audio track, subtitles) are read and dropped, so they never stall the
    // streams that play.
    GstElement* drop = gst_element_factory_make("fakesink", nullptr);
    if (drop == nullptr) return;
    g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(self->pipeline_.bin(), drop);
    gst_element_sync_state_with_parent(drop);
    PadPtr sinkPad(gst_element_get_static_pad(drop, "sink"));
    gst_pad_link(pad, sinkPad.get());
}

void PlayerPipeline::onNoMorePads(GstElement*, gpointer data) {
    static_cast<PlayerPipeline*>(data)->addStandIns();
}

void PlayerPipeline::addStandIns() {
    std::lock_guard lock(linkMutex_);
    struct StandIn {
        bool real;
        GstElement* branch;
        const char* factory;
        const char* property;
        const char* value;
    };
    for (const StandIn& s : {StandIn{realVideo_, videoIn_.get(), "videotestsrc", "pattern", "black"},
                             StandIn{realAudio_, audioIn_.get(), "audiotestsrc", "wave", "silence"}}) {
        PadPtr target(gst_element_get_static_pad(s.branch, "sink"));
        if (s.real || gst_pad_is_linked(target.get())) continue;
        GstElement* source = gst_element_factory_make(s.factory, nullptr);
        if (source == nullptr) continue;
        gst_util_set_object_arg(G_OBJECT(source), s.property, s.value);
        gst_bin_add(pipeline_.bin(), source);
        gst_element_link(source, s.branch);
        gst_element_sync_state_with_parent(source);
    }
}

bool PlayerPipeline::open(GstClockTime wait, QString* reason) {
    opening_ = true;
    const GstStateChangeReturn change = pipeline_.setState(GST_STATE_PAUSED);
    bool ok = true;
    if (change == GST_STATE_CHANGE_FAILURE) {
        const QString error = pipeline_.firstError();
        if (reason != nullptr)
            *reason = error.isEmpty() ? QStringLiteral("the source could not be opened.") : error;
        ok = false;
    } else if (change == GST_STATE_CHANGE_NO_PREROLL) {
        live_ = true;
    } else if (!waitForPicture(wait, reason)) {
        // A source that never says it has no more streams: play what it has, stand-ins for the rest.
        const QString error = pipeline_.firstError();
        if (error.isEmpty() && item_) {
            addStandIns();
            ok = waitForPicture(wait, reason);
        } else {
            if (reason != nullptr && !error.isEmpty()) *reason = error;
            ok = false;
        }
    }
    opening_ = false;
    return ok;
}

bool PlayerPipeline::waitForPicture(GstClockTime wait, QString* reason) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(wait);
    for (;;) {
        const GstStateChangeReturn state = gst_element_get_state(pipeline_.get(), nullptr, nullptr, kPoll);
        if (const QString error = pipeline_.firstError(); !error.isEmpty()) {
            if (reason != nullptr) *reason = error;
            return false;
        }
        if (state == GST_STATE_CHANGE_SUCCESS || state == GST_STATE_CHANGE_NO_PREROLL) return true;
        if (state == GST_STATE_CHANGE_FAILURE) {
            if (reason != nullptr) *reason = QStringLiteral("the source could not be opened.");
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (reason != nullptr) *reason = QStringLiteral("the source gave no picture in time.");
            return false;
        }
    }
}

void PlayerPipeline::play() { pipeline_.setState(GST_STATE_PLAYING); }

void PlayerPipeline::pause() { pipeline_.setState(GST_STATE_PAUSED); }

bool PlayerPipeline::seek(double start, double stop, bool wait, Landing landing) {
    if (live_) return false;
    // A stop of -1 set explicitly clears the stop of an earlier seek (an out point since removed).
    const GstSeekType stopType = GST_SEEK_TYPE_SET;
    gint64 stopTime = -1;
    if (stop < 0.0 && item_ && usesStandIn()) {
        // Silence and black have no end of their own: they stop where the item does.
        const double length = duration();
        if (length > 0.0) stop = length;
        unboundedStandIn_ = length <= 0.0;
    }
    if (stop >= 0.0) stopTime = static_cast<gint64>(stop * GST_SECOND);
    endReported_ = false;
    const auto startTime = static_cast<gint64>(std::max(0.0, start) * GST_SECOND);
    const int flags = GST_SEEK_FLAG_FLUSH |
                      (landing == Landing::Exact ? GST_SEEK_FLAG_ACCURATE
                                                 : GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
    const bool ok = gst_element_seek(pipeline_.get(), 1.0, GST_FORMAT_TIME, static_cast<GstSeekFlags>(flags),
                                     GST_SEEK_TYPE_SET, startTime, stopType, stopTime);
    if (ok && wait) waitForPicture(3 * GST_SECOND, nullptr);
    return ok;
}

bool PlayerPipeline::seeking() const {
    return gst_element_get_state(pipeline_.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC;
}

double PlayerPipeline::duration() const {
    gint64 length = 0;
    if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &length) || length <= 0) return -1.0;
    return static_cast<double>(length) / GST_SECOND;
}

GstFlowReturn PlayerPipeline::onNewSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<PlayerPipeline*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (sample && self->callbacks_.sample) {
        const MediaKind kind =
            GST_ELEMENT(sink) == self->videoSink_.get() ? MediaKind::Video : MediaKind::Audio;
        self->callbacks_.sample(kind, sample.get(), GST_ELEMENT(sink), false);
    }
    return GST_FLOW_OK;
}

GstFlowReturn PlayerPipeline::onNewPreroll(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<PlayerPipeline*>(data);
    SamplePtr sample(gst_app_sink_pull_preroll(sink));
    if (sample && self->callbacks_.sample) {
        const MediaKind kind =
            GST_ELEMENT(sink) == self->videoSink_.get() ? MediaKind::Video : MediaKind::Audio;
        self->callbacks_.sample(kind, sample.get(), GST_ELEMENT(sink), true);
    }
    return GST_FLOW_OK;
}

void PlayerPipeline::onEos(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<PlayerPipeline*>(data);
    // With a stand-in that has no known end, the item ends when its one real stream does.
    const bool video = GST_ELEMENT(sink) == self->videoSink_.get();
    const bool real = video ? self->realVideo_.load() : self->realAudio_.load();
    if (self->item_ && self->unboundedStandIn_ && real && !self->endReported_.exchange(true) &&
        self->callbacks_.ended)
        self->callbacks_.ended();
}

}  // namespace engine
