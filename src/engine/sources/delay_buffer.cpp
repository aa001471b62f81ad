#include "engine/sources/delay_buffer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/error.h"
#include "engine/core/gst_handles.h"
#include "engine/core/running_pipeline.h"
#include "engine/core/text.h"
#include "engine/sources/delay_ring.h"

namespace engine {

namespace {

constexpr int kMinQuality = 20;
constexpr int kMaxQuality = 100;
constexpr qint64 kDefaultMemory = 100LL * 1024 * 1024;
// Raw pictures waiting for the compressor, and pictures waiting for the decompressor: a few frames,
// so that a slow moment costs a dropped frame rather than memory. The buffer lets a picture go itself
// (and counts it) before the queue would; the queues' own leak is only the bound behind that.
constexpr guint64 kEncoderBacklog = 6;
constexpr guint64 kDecoderBacklog = 6;
// Raw pictures the compressor side keeps alive besides its backlog: the one being compressed and the
// compressor's output block, which it allocates at the size of a raw picture.
constexpr guint64 kEncoderInFlight = 2;

GstElement* addQueuedSource(GstBin* bin, const char* name, GstCaps* caps, guint64 backlog) {
    GstElement* src = addElement(bin, "appsrc", name);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes",
                 static_cast<guint64>(0), "max-buffers", backlog, "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM,
                 nullptr);
    gst_app_src_set_stream_type(GST_APP_SRC(src), GST_APP_STREAM_TYPE_STREAM);
    return src;
}

GstElement* addSink(GstBin* bin, const char* name, GstFlowReturn (*onSample)(GstAppSink*, gpointer),
                    gpointer data) {
    GstElement* sink = addElement(bin, "appsink", name);
    g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, data, nullptr);
    return sink;
}

GstClockTime seconds(double value) {
    return value <= 0 ? 0 : static_cast<GstClockTime>(std::llround(value * GST_SECOND));
}

}  // namespace

std::optional<qint64> parseByteSize(const QString& text) {
    QString t = text.trimmed().toUpper();
    if (t.endsWith('B')) t.chop(1);
    qint64 unit = 1;
    if (t.endsWith('K')) unit = 1024;
    if (t.endsWith('M')) unit = 1024 * 1024;
    if (t.endsWith('G')) unit = 1024LL * 1024 * 1024;
    if (unit != 1) t.chop(1);
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || value < 0) return std::nullopt;
    return static_cast<qint64>(value * static_cast<double>(unit));
}

struct DelayBuffer::Impl {
    // The two small pipelines of a picture format: one compresses the live pictures into the ring, the
    // other decompresses the past pictures delivered delayed. Built on the first picture of a format.
    struct Codec {
        Impl* owner = nullptr;
        RunningPipeline encoder;
        RunningPipeline decoder;
        ElementPtr encodeIn;
        ElementPtr decodeIn;
        ElementPtr jpegEncoder;
        CapsPtr liveCaps;  // the delayed pictures go out as the live ones came in
        std::mutex segmentMutex;
        GstSegment segment{};
        std::atomic<bool> broken{false};

        ~Codec() {
            // The pipelines go first: their streaming threads call back into this object.
            encoder.stop();
            decoder.stop();
        }
    };

    explicit Impl(std::shared_ptr<ProducerHub> h) : hub(std::move(h)) {}

    void enable();
    void disable();
    // Switches off and lets the compressor and decompressor go.
    void release();
    GstClockTime effectiveDelay() const;
    std::shared_ptr<Codec> codecFor(GstCaps* caps);
    std::shared_ptr<Codec> build(GstCaps* caps);
    void video(GstSample* sample, GstBuffer* buffer);
    void audio(GstSample* sample, GstBuffer* buffer);
    void deliverDelayed(MediaKind kind, GstSample* sample);
    // Queues a picture for the compressor or decompressor, or lets it go when the queue is full.
    // Only the live source's video thread offers, so the level read cannot be outgrown meanwhile.
    void offer(GstElement* queue, GstBuffer* picture, guint64 backlog);

    static GstFlowReturn onEncoded(GstAppSink* sink, gpointer data);
    static GstFlowReturn onDecoded(GstAppSink* sink, gpointer data);

    // The memory size covers the whole buffer: the ring's memory gets what the compressor's raw
    // pictures leave of it. Called with `mutex` held.
    void applyMemoryLimit() { ring.setMemoryLimit(std::max<qint64>(0, memoryLimit - workingSet)); }

    // `mutex` held for a change of the ring. Freed pages go back to the system once it is let go: that
    // walks the whole heap, and the live picture waits on this lock for every frame.
    class RingChange {
    public:
        explicit RingChange(Impl& d) : d_(d), lock_(d.mutex) {}
        ~RingChange() {
            const bool due = d_.ring.takeReleaseDue();
            lock_.unlock();
            if (due) releaseFreedPages();
        }
        RingChange(const RingChange&) = delete;
        RingChange& operator=(const RingChange&) = delete;

    private:
        Impl& d_;
        std::unique_lock<std::mutex> lock_;
    };

    const std::shared_ptr<ProducerHub> hub;

    mutable std::mutex mutex;  // the ring and the settings below
    DelayRing ring;
    QString path;
    qint64 memoryLimit = kDefaultMemory;
    qint64 workingSet = 0;  // bytes of the raw pictures the compressor may hold at once
    double requested = 0;   // seconds, as asked
    bool previewRealTime = false;

    std::atomic<bool> enabled{false};
    std::atomic<int> quality{kMaxQuality};
    std::atomic<qint64> pictures{0};  // compressed and kept since switched on
    std::atomic<qint64> dropped{0};   // let go since switched on, the compressor or decompressor behind

    std::mutex codecMutex;
    std::shared_ptr<Codec> codec;
    CapsPtr refusedCaps;  // a format the compressor could not take; not tried again

    std::mutex outMutex;  // the order of the delayed pictures
    GstClockTime lastVideoOut = GST_CLOCK_TIME_NONE;
};

void DelayBuffer::Impl::enable() {
    pictures = 0;
    dropped = 0;
    {
        RingChange change(*this);
        applyMemoryLimit();
        ring.open(path);
        hub->setDelayRouting(true, previewRealTime);
    }
    {
        std::lock_guard lock(outMutex);
        lastVideoOut = GST_CLOCK_TIME_NONE;
    }
    enabled = true;
}

void DelayBuffer::Impl::disable() {
    enabled = false;
    bool realTime = false;
    {
        std::lock_guard lock(mutex);
        realTime = previewRealTime;
    }
    hub->setDelayRouting(false, realTime);
    // The compressor and decompressor stay, idle, for the next switch-on: an operator switching back
    // and forth costs no pipeline builds.
    RingChange change(*this);
    ring.close();
}

void DelayBuffer::Impl::release() {
    disable();
    std::shared_ptr<Codec> old;
    std::lock_guard lock(codecMutex);
    old = std::move(codec);
}

GstClockTime DelayBuffer::Impl::effectiveDelay() const {
    std::lock_guard lock(mutex);
    return std::min(seconds(requested), ring.span());
}

std::shared_ptr<DelayBuffer::Impl::Codec> DelayBuffer::Impl::codecFor(GstCaps* caps) {
    std::shared_ptr<Codec> old;
    std::lock_guard lock(codecMutex);
    if (caps == nullptr) return codec;
    if (codec && !codec->broken && gst_caps_is_equal(codec->liveCaps.get(), caps)) return codec;
    if (refusedCaps && gst_caps_is_equal(refusedCaps.get(), caps)) return nullptr;
    if (codec && !gst_caps_is_equal(codec->liveCaps.get(), caps)) {
        RingChange change(*this);
        ring.clear();  // pictures of another format cannot be delivered as this one
    }
    old = std::move(codec);
    try {
        codec = build(caps);
    } catch (const Error&) {
        refusedCaps.reset(gst_caps_ref(caps));
    }
    GstVideoInfo info;
    const qint64 frameBytes =
        codec && gst_video_info_from_caps(&info, caps) ? static_cast<qint64>(GST_VIDEO_INFO_SIZE(&info)) : 0;
    RingChange change(*this);
    workingSet = frameBytes * static_cast<qint64>(kEncoderBacklog + kEncoderInFlight);
    applyMemoryLimit();
    return codec;
}

std::shared_ptr<DelayBuffer::Impl::Codec> DelayBuffer::Impl::build(GstCaps* caps) {
    const GstStructure* live = gst_caps_get_structure(caps, 0);
    int width = 0, height = 0, rateNum = 0, rateDen = 1;
    if (live == nullptr || !gst_structure_get_int(live, "width", &width) ||
        !gst_structure_get_int(live, "height", &height))
        throw Error("The delay buffer cannot take pictures of unknown size.");
    gst_structure_get_fraction(live, "framerate", &rateNum, &rateDen);
    const char* format = gst_structure_get_string(live, "format");
    if (format == nullptr) throw Error("The delay buffer cannot take compressed pictures.");

    auto c = std::make_shared<Codec>();
    c->owner = this;
    c->liveCaps.reset(gst_caps_ref(caps));
    gst_segment_init(&c->segment, GST_FORMAT_TIME);

    // The compressor takes the pictures as they are; only the fields it does not know are left out.
    CapsPtr rawCaps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT,
                                        width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                        rateNum, rateDen, nullptr));
    CapsPtr jpegCaps(gst_caps_new_simple("image/jpeg", "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                                         height, "framerate", GST_TYPE_FRACTION, rateNum, rateDen, "parsed",
                                         G_TYPE_BOOLEAN, TRUE, nullptr));
    CapsPtr outCaps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT,
                                        width, "height", G_TYPE_INT, height, nullptr));
    const QString refusal = QStringLiteral("The delay buffer cannot link %1 and %2.");
    RunningPipeline::Handlers handlers;
    Codec* raw = c.get();
    handlers.error = [raw](const QString&, bool) {
        // Built again on the next picture; the live source goes on meanwhile.
        raw->broken = true;
        return true;
    };

    RunningPipeline encoder("delay-encoder");
    GstElement* in = addQueuedSource(encoder.bin(), "raw_in", rawCaps.get(), kEncoderBacklog);
    GstElement* jpeg = addElement(encoder.bin(), "jpegenc");
    g_object_set(jpeg, "quality", quality.load(), nullptr);
    GstElement* out = addSink(encoder.bin(), "jpeg_out", &Impl::onEncoded, raw);
    linkChain({in, jpeg, out}, refusal);
    encoder.watch(handlers);

    RunningPipeline decoder("delay-decoder");
    GstElement* jpegIn = addQueuedSource(decoder.bin(), "jpeg_in", jpegCaps.get(), kDecoderBacklog);
    GstElement* decode = addElement(decoder.bin(), "jpegdec");
    GstElement* convert = addElement(decoder.bin(), "videoconvert");
    GstElement* filter = addElement(decoder.bin(), "capsfilter");
    g_object_set(filter, "caps", outCaps.get(), nullptr);
    GstElement* rawOut = addSink(decoder.bin(), "raw_out", &Impl::onDecoded, raw);
    linkChain({jpegIn, decode, convert, filter, rawOut}, refusal);
    decoder.watch(handlers);

    if (encoder.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
        decoder.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw Error("The delay buffer's compressor did not start.");
    c->encodeIn = addRef(in);
    c->decodeIn = addRef(jpegIn);
    c->jpegEncoder = addRef(jpeg);
    c->encoder = std::move(encoder);
    c->decoder = std::move(decoder);
    return c;
}

GstFlowReturn DelayBuffer::Impl::onEncoded(GstAppSink* sink, gpointer data) {
    auto* c = static_cast<Codec*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
    if (buffer == nullptr || !c->owner->enabled) return GST_FLOW_OK;
    RingChange change(*c->owner);
    c->owner->ring.add(MediaKind::Video, GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), buffer);
    c->owner->pictures.fetch_add(1);
    return GST_FLOW_OK;
}

GstFlowReturn DelayBuffer::Impl::onDecoded(GstAppSink* sink, gpointer data) {
    auto* c = static_cast<Codec*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
    if (buffer == nullptr || !c->owner->enabled) return GST_FLOW_OK;
    GstSegment segment;
    {
        std::lock_guard lock(c->segmentMutex);
        segment = c->segment;
    }
    SamplePtr delayed(gst_sample_new(buffer, c->liveCaps.get(), &segment, nullptr));
    c->owner->deliverDelayed(MediaKind::Video, delayed.get());
    return GST_FLOW_OK;
}

void DelayBuffer::Impl::deliverDelayed(MediaKind kind, GstSample* sample) {
    if (kind == MediaKind::Video) {
        // Pictures come both straight (no delay) and through the decompressor; one that would go back
        // in time after a change of delay is left out.
        const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
        std::lock_guard lock(outMutex);
        if (GST_CLOCK_TIME_IS_VALID(lastVideoOut) && pts <= lastVideoOut) return;
        lastVideoOut = pts;
        hub->deliver(kind, sample, Feed::Delayed);
        return;
    }
    hub->deliver(kind, sample, Feed::Delayed);
}

void DelayBuffer::Impl::offer(GstElement* queue, GstBuffer* picture, guint64 backlog) {
    if (gst_app_src_get_current_level_buffers(GST_APP_SRC(queue)) >= backlog) {
        gst_buffer_unref(picture);
        dropped.fetch_add(1);
        return;
    }
    gst_app_src_push_buffer(GST_APP_SRC(queue), picture);
}

void DelayBuffer::Impl::video(GstSample* sample, GstBuffer* buffer) {
    std::shared_ptr<Codec> c = codecFor(gst_sample_get_caps(sample));
    if (c) offer(c->encodeIn.get(), gst_buffer_ref(buffer), kEncoderBacklog);

    const GstClockTime now = GST_BUFFER_PTS(buffer);
    const GstClockTime delay = effectiveDelay();
    BufferPtr past;
    if (c && delay > 0 && GST_CLOCK_TIME_IS_VALID(now)) {
        std::lock_guard lock(mutex);
        past = ring.data(ring.nearest(MediaKind::Video, now > delay ? now - delay : 0));
    }
    if (!past) {
        deliverDelayed(MediaKind::Video, sample);
        return;
    }
    if (const GstSegment* segment = gst_sample_get_segment(sample)) {
        std::lock_guard lock(c->segmentMutex);
        c->segment = *segment;
    }
    // The past picture goes out on the present moment's time.
    GstBuffer* jpeg = gst_buffer_make_writable(past.release());
    GST_BUFFER_PTS(jpeg) = now;
    GST_BUFFER_DTS(jpeg) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(jpeg) = GST_BUFFER_DURATION(buffer);
    offer(c->decodeIn.get(), jpeg, kDecoderBacklog);
}

void DelayBuffer::Impl::audio(GstSample* sample, GstBuffer* buffer) {
    const GstClockTime now = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    {
        RingChange change(*this);
        ring.add(MediaKind::Audio, now, duration, buffer);
    }
    const GstClockTime delay = effectiveDelay();
    if (delay == 0 || !GST_CLOCK_TIME_IS_VALID(now)) {
        deliverDelayed(MediaKind::Audio, sample);
        return;
    }
    const gsize size = gst_buffer_get_size(buffer);
    BufferPtr past;
    {
        std::lock_guard lock(mutex);
        const GstClockTime within =
            GST_CLOCK_TIME_IS_VALID(duration) && duration > 0 ? duration / 2 + 1 : 10 * GST_MSECOND;
        past = ring.data(ring.nearest(MediaKind::Audio, now > delay ? now - delay : 0, within));
    }
    GstBuffer* out = nullptr;
    if (past && gst_buffer_get_size(past.get()) == size) {
        out = gst_buffer_make_writable(past.release());
    } else {
        // No sound held for that moment: silence of the same length (signed samples, so zeros).
        out = gst_buffer_new_allocate(nullptr, size, nullptr);
        gst_buffer_memset(out, 0, 0, size);
    }
    GST_BUFFER_PTS(out) = now;
    GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(out) = duration;
    BufferPtr owned(out);
    SamplePtr delayed(
        gst_sample_new(out, gst_sample_get_caps(sample), gst_sample_get_segment(sample), nullptr));
    deliverDelayed(MediaKind::Audio, delayed.get());
}

DelayBuffer::DelayBuffer(std::shared_ptr<ProducerHub> hub) : d_(std::make_unique<Impl>(std::move(hub))) {}

DelayBuffer::~DelayBuffer() { d_->release(); }

bool DelayBuffer::apply(const QString& name, const QString& value) {
    if (name == QLatin1String(kPropDelayEnabled)) {
        const bool on = isTrue(value);
        if (on != d_->enabled) on ? d_->enable() : d_->disable();
        return true;
    }
    if (name == QLatin1String(kPropDelayLivePreview)) {
        std::lock_guard lock(d_->mutex);
        d_->previewRealTime = isTrue(value);
        if (d_->enabled) d_->hub->setDelayRouting(true, d_->previewRealTime);
        return true;
    }
    if (name == QLatin1String(kPropDelayBufferPath)) {
        Impl::RingChange change(*d_);
        if (value == d_->path) return true;
        d_->path = value;
        if (d_->enabled) d_->ring.open(value);  // a new file: the ring starts again
        return true;
    }
    if (name == QLatin1String(kPropDelayBufferSizeMem)) {
        const std::optional<qint64> bytes = parseByteSize(value);
        if (!bytes) return false;
        Impl::RingChange change(*d_);
        d_->memoryLimit = *bytes;
        d_->applyMemoryLimit();
        return true;
    }
    if (name == QLatin1String(kPropDelayQuality)) {
        // The text is kept as sent; the compressor works within 20 to 100, and keeps its quality while
        // the text is not a number (an edit being typed).
        bool ok = false;
        const int q = value.trimmed().toInt(&ok);
        if (!ok) return true;
        d_->quality = std::clamp(q, kMinQuality, kMaxQuality);
        std::lock_guard lock(d_->codecMutex);
        if (d_->codec) g_object_set(d_->codec->jpegEncoder.get(), "quality", d_->quality.load(), nullptr);
        return true;
    }
    if (name == QLatin1String(kPropDelayTime)) {
        bool ok = false;
        const double delay = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(delay)) return false;
        std::lock_guard lock(d_->mutex);
        d_->requested = delay;  // a negative one means real time; a long one, the oldest moment held
        return true;
    }
    if (name == QLatin1String(kPropDelayMaxLength)) {
        bool ok = false;
        const double length = value.trimmed().toDouble(&ok);
        if (!ok || length <= 0) return false;
        std::lock_guard lock(d_->mutex);
        d_->ring.setMaxLength(seconds(length));
        return true;
    }
    if (name == QLatin1String(kPropDelayAvailable)) return false;  // a reading
    return true;
}

std::optional<QString> DelayBuffer::reading(const QString& name) const {
    if (name == QLatin1String(kPropDelayAvailable)) return QString::number(available(), 'f', 2);
    if (name == QLatin1String(kPropStatDelayPictures)) return QString::number(d_->pictures.load());
    if (name == QLatin1String(kPropStatDelayDropped)) return QString::number(d_->dropped.load());
    if (name == QLatin1String(kPropStatDelayFileError)) {
        std::lock_guard lock(d_->mutex);
        return QString::number(d_->ring.fileError());
    }
    if (name == QLatin1String(kPropDelayTime) && d_->enabled) return QString::number(std::llround(delay()));
    return std::nullopt;
}

double DelayBuffer::available() const {
    std::lock_guard lock(d_->mutex);
    return static_cast<double>(d_->ring.span()) / GST_SECOND;
}

double DelayBuffer::delay() const { return static_cast<double>(d_->effectiveDelay()) / GST_SECOND; }

void DelayBuffer::restart() {
    {
        Impl::RingChange change(*d_);
        d_->ring.clear();
    }
    std::lock_guard lock(d_->outMutex);
    d_->lastVideoOut = GST_CLOCK_TIME_NONE;
}

void DelayBuffer::deliver(MediaKind kind, GstSample* sample) {
    d_->hub->deliver(kind, sample, Feed::RealTime);
    if (!d_->enabled) return;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer == nullptr) return;
    if (kind == MediaKind::Video)
        d_->video(sample, buffer);
    else
        d_->audio(sample, buffer);
}

}  // namespace engine
