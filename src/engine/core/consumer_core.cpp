/*
 * Feeds one consumer from a producer hub, either through a pipeline of its own that starts at
 * appsrcs (builder mode) or by handing each buffer to a receiver callback (receiver mode). arm()
 * is called with the producer's timing and layout, on the first arm and from rebuild() when the
 * wanted media change; it tears down what the last arm left and fixes the offset that puts the
 * consumer's timeline at zero. push(), on the producer's threads, drops media from before that
 * offset, restamps a header copy of each buffer and delivers it. All of this is guarded by mutex_;
 * reports go through reportMutex_, and fail() reports an error only once.
 */
#include "engine/core/consumer_core.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <utility>

#include "engine/core/error.h"
#include "engine/core/object.h"

namespace engine {

namespace {

// max-bytes 0 lifts the byte bound, leaving the max-buffers or max-time set in arm() to bound the
// queue; leaking downstream drops the oldest queued buffers rather than blocking the producer's
// thread.
GstElement* addSource(GstBin* bin, const char* name, GstClockTime latency) {
    GstElement* src = makeElement("appsrc", name);
    gst_bin_add(bin, src);
    g_object_set(src, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", FALSE, "min-latency",
                 static_cast<gint64>(latency), "max-bytes", static_cast<guint64>(0), "leaky-type",
                 GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
    gst_app_src_set_stream_type(GST_APP_SRC(src), GST_APP_STREAM_TYPE_STREAM);
    return src;
}

// The video meta is skipped because it describes the original's layout, not the copy's; metas that
// cannot be transformed are skipped too. Returning TRUE keeps the iteration going.
gboolean copyMetaOtherThanLayout(GstBuffer* from, GstMeta** meta, gpointer to) {
    const GstMetaInfo* info = (*meta)->info;
    if (info->api == GST_VIDEO_META_API_TYPE || info->transform_func == nullptr) return TRUE;
    GstMetaTransformCopy whole = {FALSE, 0, static_cast<gsize>(-1)};
    info->transform_func(static_cast<GstBuffer*>(to), *meta, from, _gst_meta_transform_copy, &whole);
    return TRUE;
}

// `buffer` itself (a new reference) when its picture lies as `caps` describe it; else a copy in that
// plain layout, with the same times, flags and other metadata (captions). Null when it cannot be read.
GstBuffer* inPlainLayout(GstBuffer* buffer, GstCaps* caps) {
    // Without a video meta, or with caps that cannot be read, the buffer is passed on as it is.
    const GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
    GstVideoInfo info;
    if (meta == nullptr || caps == nullptr || !gst_video_info_from_caps(&info, caps))
        return gst_buffer_ref(buffer);
    // The layout counts as plain only when the plane count and every plane's offset and stride
    // match the defaults that the caps give.
    bool plain = meta->n_planes == GST_VIDEO_INFO_N_PLANES(&info);
    for (guint i = 0; plain && i < meta->n_planes; ++i)
        plain = meta->offset[i] == GST_VIDEO_INFO_PLANE_OFFSET(&info, i) &&
                meta->stride[i] == GST_VIDEO_INFO_PLANE_STRIDE(&info, i);
    if (plain) return gst_buffer_ref(buffer);
    // If mapping either frame or copying fails, the new buffer is released and null is returned,
    // which makes push() drop the picture.
    GstBuffer* copy = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstVideoFrame source;
    GstVideoFrame target;
    bool copied = false;
    if (gst_video_frame_map(&source, &info, buffer, GST_MAP_READ)) {
        if (gst_video_frame_map(&target, &info, copy, GST_MAP_WRITE)) {
            copied = gst_video_frame_copy(&target, &source);
            gst_video_frame_unmap(&target);
        }
        gst_video_frame_unmap(&source);
    }
    if (!copied) {
        gst_buffer_unref(copy);
        return nullptr;
    }
    // Only flags and timestamps are copied here; the memory already holds the repacked picture.
    gst_buffer_copy_into(copy, buffer,
                         static_cast<GstBufferCopyFlags>(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS),
                         0, static_cast<gsize>(-1));
    gst_buffer_foreach_meta(buffer, &copyMetaOtherThanLayout, copy);
    return copy;
}

}  // namespace

ConsumerCore::ConsumerCore(QString name, Builder builder, Reporter reporter, Queues queues)
    : name_(std::move(name)),
      builder_(std::move(builder)),
      queues_(queues),
      reporter_(std::move(reporter)),
      state_(kStateClosed) {}

// In receiver mode no pipeline is built: prepare_ gets the layout on each arm, and receive_ gets
// every buffer.
ConsumerCore::ConsumerCore(QString name, Preparer prepare, Receiver receive, Reporter reporter, Queues queues)
    : name_(std::move(name)),
      prepare_(std::move(prepare)),
      receive_(std::move(receive)),
      queues_(queues),
      reporter_(std::move(reporter)),
      state_(kStateClosed) {}

ConsumerCore::~ConsumerCore() { teardown(); }

// Running time less latency, clamped at zero. Clock at 10 s, base time 4 s and latency 200 ms give
// 5.8 s. Without a clock the result is 0.
GstClockTime ConsumerCore::presentOf(const ProducerTiming& timing) {
    if (timing.clock == nullptr) return 0;
    const GstClockTime now = gst_clock_get_time(timing.clock);
    const GstClockTime running = now > timing.baseTime ? now - timing.baseTime : 0;
    return running > timing.latency ? running - timing.latency : 0;
}

void ConsumerCore::setMedia(bool video, bool audio) {
    // An unchanged choice costs nothing; a changed one re-arms only while running on a hub that
    // still exists and runs.
    if (video == wantVideo_ && audio == wantAudio_) return;
    wantVideo_ = video;
    wantAudio_ = audio;
    rebuild();
}

void ConsumerCore::rebuild() {
    std::shared_ptr<ProducerHub> hub = hub_.lock();
    if (state_ == kStateRunning && hub && hub->running()) arm(hub->timing(), hub->layout());
}

void ConsumerCore::start(std::shared_ptr<ProducerHub> hub) {
    close();
    // Running is set before attach so that an arm made during attach is not ignored; if attach
    // throws, the core is returned to closed and the exception passes on.
    failed_ = false;
    started_ = false;
    videoFrames_ = 0;
    audioBuffers_ = 0;
    hub_ = hub;
    state_ = kStateRunning;
    try {
        hub->attach(shared_from_this());
    } catch (...) {
        state_ = kStateClosed;
        hub_.reset();
        teardown();
        throw;
    }
}

void ConsumerCore::close() {
    if (std::shared_ptr<ProducerHub> hub = hub_.lock()) hub->detach(this);
    hub_.reset();
    teardown();
    state_ = kStateClosed;
}

void ConsumerCore::forgetOwner() {
    // Taking reportMutex_ waits out a report in progress; later reports find no reporter and are
    // dropped.
    std::lock_guard lock(reportMutex_);
    reporter_ = nullptr;
}

void ConsumerCore::arm(const ProducerTiming& timing, const StreamLayout& layout) {
    // Teardown first releases the previous pipeline and sources, so each arm starts afresh.
    teardown();
    if (state_ != kStateRunning) return;

    if (receive_) {
        // prepare_ runs before mutex_ is taken; push() keeps returning early until armed_ is set.
        prepare_(layout);
        std::lock_guard lock(mutex_);
        takesVideo_ = wantVideo_ && layout.video;
        takesAudio_ = wantAudio_ && layout.audio;
        offset_ = presentOf(timing);
        // With zeroAtFirstBuffer the offset is provisional: the first accepted buffer replaces it
        // in push().
        zeroSet_ = !queues_.zeroAtFirstBuffer;
        armed_ = true;
        return;
    }

    RunningPipeline pipeline(qPrintable(name_));
    Sources sources;
    if (wantVideo_ && layout.video) sources.video = addSource(pipeline.bin(), "video_in", timing.latency);
    if (wantAudio_ && layout.audio) sources.audio = addSource(pipeline.bin(), "audio_in", timing.latency);
    if (sources.video != nullptr) g_object_set(sources.video, "max-buffers", queues_.videoBuffers, nullptr);
    if (sources.audio != nullptr) g_object_set(sources.audio, "max-time", queues_.audioTime, nullptr);
    builder_(pipeline.bin(), sources, layout);

    // The offset is read after the builder has run, as close to the moment the pipeline starts as
    // possible.
    const GstClockTime offset = presentOf(timing);
    if (timing.clock != nullptr) {
        // Run on the producer's clock, with time zero at the producer's present moment less its
        // latency: the buffers about to arrive then start this consumer's timeline at about zero, and
        // sinks that synchronise play them when the producer's own timing says.
        gst_pipeline_use_clock(GST_PIPELINE(pipeline.get()), timing.clock);
        // With no start time, state changes do not choose a base time of their own, so the one set
        // next stays.
        gst_element_set_start_time(pipeline.get(), GST_CLOCK_TIME_NONE);
        gst_element_set_base_time(pipeline.get(), timing.baseTime + offset);
    }
    RunningPipeline::Handlers handlers;
    handlers.error = [this](const QString& text, bool) {
        fail(QStringLiteral("The %1 stopped: %2").arg(name_, text));
        return true;
    };
    pipeline.watch(std::move(handlers));
    // On failure the pipeline's first error names the cause; the new pipeline is stopped and never
    // replaces the old one.
    if (pipeline.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        QString reason = pipeline.firstError();
        pipeline.stop();
        if (reason.isEmpty()) reason = QStringLiteral("its pipeline did not start");
        throw Error(QStringLiteral("The %1 could not start: %2").arg(name_, reason));
    }
    // The sources are published under mutex_ only once the pipeline plays, so push() never feeds a
    // pipeline that is still starting.
    pipeline_ = std::move(pipeline);
    std::lock_guard lock(mutex_);
    videoSrc_ = addRef(sources.video);
    audioSrc_ = addRef(sources.audio);
    takesVideo_ = sources.video != nullptr;
    takesAudio_ = sources.audio != nullptr;
    offset_ = offset;
    zeroSet_ = !queues_.zeroAtFirstBuffer;
    armed_ = true;
}

void ConsumerCore::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
}

void ConsumerCore::push(MediaKind kind, GstSample* sample) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!armed_) return;
        GstElement* src = kind == MediaKind::Video ? videoSrc_.get() : audioSrc_.get();
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!(kind == MediaKind::Video ? takesVideo_ : takesAudio_) || buffer == nullptr) return;

        GstClockTime time = GST_BUFFER_PTS(buffer);
        // Timestamps are compared in running time, the same scale as offset_, whenever the sample
        // carries a segment.
        if (const GstSegment* segment = gst_sample_get_segment(sample);
            segment != nullptr && GST_CLOCK_TIME_IS_VALID(time))
            time = gst_segment_to_running_time(segment, GST_FORMAT_TIME, time);
        if (!GST_CLOCK_TIME_IS_VALID(time) || time < offset_) return;  // from before this consumer joined
        if (!zeroSet_) {
            // Zero is the first picture's time; sound from before it is left out.
            if (kind != MediaKind::Video && takesVideo_) return;
            offset_ = time;
            zeroSet_ = true;
        }

        CapsPtr& known = kind == MediaKind::Video ? videoCaps_ : audioCaps_;
        GstCaps* caps = gst_sample_get_caps(sample);
        // Pointer identity is checked first; appsrc gets new caps only when their content differs,
        // while the kept reference always follows the newest pointer.
        if (src != nullptr && caps != nullptr && caps != known.get()) {
            if (!known || !gst_caps_is_equal(caps, known.get())) gst_app_src_set_caps(GST_APP_SRC(src), caps);
            known.reset(gst_caps_ref(caps));
        }
        // A copy of the buffer's header only: the memory is shared with the producer and every other
        // consumer; what differs is the timestamp on this consumer's timeline.
        GstBuffer* copy = nullptr;
        if (kind == MediaKind::Video && !queues_.readsPictureLayout) {
            BufferPtr plain(inPlainLayout(buffer, caps));
            if (!plain) return;
            // When the buffer is already plain, only its header is copied; a repacked copy is
            // already this consumer's own and is used directly.
            copy = plain.get() == buffer ? gst_buffer_copy(buffer) : plain.release();
        } else {
            copy = gst_buffer_copy(buffer);
        }
        // Never below zero: earlier buffers were dropped above.
        GST_BUFFER_PTS(copy) = time - offset_;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        // receive_ runs under mutex_, so it must not call back into this core. A rejected push is
        // neither counted nor taken as the start.
        if (receive_)
            receive_(kind, BufferPtr(copy), caps);
        else if (gst_app_src_push_buffer(GST_APP_SRC(src), copy) != GST_FLOW_OK)
            return;
        (kind == MediaKind::Video ? videoFrames_ : audioBuffers_).fetch_add(1);
        first = !started_.exchange(true);
    }
    // The started event is reported after mutex_ is released, so the reporter may call into the
    // core.
    if (first) report(QString::fromLatin1(kEventStarted), {});
}

void ConsumerCore::fail(const QString& reason) {
    // Only the first failure closes, detaches and reports; later ones return here.
    if (failed_.exchange(true)) return;
    state_ = kStateClosed;
    disarm();
    if (std::shared_ptr<ProducerHub> hub = hub_.lock()) hub->detach(this);
    report(QString::fromLatin1(kEventError), reason);
}

void ConsumerCore::teardown() {
    {
        std::lock_guard lock(mutex_);
        // Clearing under mutex_ makes any concurrent push() return before it touches the sources;
        // the pipeline is stopped outside the lock.
        armed_ = false;
        videoSrc_.reset();
        audioSrc_.reset();
        videoCaps_.reset();
        audioCaps_.reset();
    }
    if (!pipeline_) return;
    pipeline_.stop();
}

void ConsumerCore::report(const QString& event, const QString& detail) {
    std::lock_guard lock(reportMutex_);
    if (reporter_) reporter_(event, detail);
}

}  // namespace engine
