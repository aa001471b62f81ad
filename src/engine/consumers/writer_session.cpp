#include "engine/consumers/writer_session.h"

#include <fcntl.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/core/channel_matrix.h"
#include "engine/core/element_properties.h"
#include "engine/core/error.h"

namespace engine {

namespace {

// What the file's sources hold for the encoders: bursts of encoder work (a slow start, a key frame)
// wait there and nothing is lost; beyond it the oldest is let go, so the producer, which hands its
// buffers in itself, is never held up. The frame rate lock repeats a picture in place of one let go.
constexpr guint64 kVideoQueue = 40;
constexpr GstClockTime kAudioQueue = 2 * GST_SECOND;
// More pictures than any encoder holds back (x264's look-ahead is at most 250).
constexpr std::size_t kEncoderHeldMax = 300;
// The free space is looked at after each this many bytes written: a few times a second at broadcast
// rates, and never more often than the disk can fill a reserve.
constexpr qint64 kSpaceCheckBytes = 256 * 1024;

GstElement* addMade(GstBin* bin, const QString& factory, const char* name = nullptr) {
    return addElement(bin, factory.toUtf8().constData(), name);
}

void link(GstElement* from, GstElement* to, const QString& what) {
    linkChain({from, to}, what + QStringLiteral(" (%1 does not fit %2)."));
}

void applyProperties(GstElement* element, const WriterElement& choice) {
    for (const auto& [name, value] : choice.properties)
        if (!setPropertyFromText(element, name, value))
            throw Error(QStringLiteral("%1 refuses the setting %2=%3").arg(choice.option, name, value));
}

GstElement* addSource(GstBin* bin, const char* name, MediaKind kind) {
    GstElement* src = makeElement("appsrc", name);
    gst_bin_add(bin, src);
    // Not live: the muxer waits for every stream instead of timing out on one, so nothing is lost.
    g_object_set(src, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes",
                 static_cast<guint64>(0), "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
    if (kind == MediaKind::Video)
        g_object_set(src, "max-buffers", kVideoQueue, nullptr);
    else
        g_object_set(src, "max-time", kAudioQueue, nullptr);
    gst_app_src_set_stream_type(GST_APP_SRC(src), GST_APP_STREAM_TYPE_STREAM);
    return src;
}

CapsPtr rawCaps(const char* media, const QString& format) {
    CapsPtr caps(gst_caps_new_empty_simple(media));
    if (!format.isEmpty())
        gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, format.toUtf8().constData(), nullptr);
    return caps;
}

// The picture an encoder tied to broadcast frame sizes (DV, DNxHD) takes: the source's own when it
// can, else the encoder's size nearest in width (the source is scaled to it), and its frame rate
// when it does not take the source's either.
CapsPtr fitToEncoder(CapsPtr wanted, GstElement* encoder) {
    PadPtr sink(gst_element_get_static_pad(encoder, "sink"));
    CapsPtr allowed(sink ? gst_pad_query_caps(sink.get(), nullptr) : nullptr);
    if (!allowed || gst_caps_is_any(allowed.get()) || gst_caps_can_intersect(wanted.get(), allowed.get()))
        return wanted;
    int width = 0;
    gst_structure_get_int(gst_caps_get_structure(wanted.get(), 0), "width", &width);
    const std::vector<std::vector<const char*>> loosened = {
        {"width", "height", "pixel-aspect-ratio"}, {"width", "height", "pixel-aspect-ratio", "framerate"}};
    for (const std::vector<const char*>& fields : loosened) {
        CapsPtr relaxed(gst_caps_copy(wanted.get()));
        for (const char* field : fields)
            gst_structure_remove_field(gst_caps_get_structure(relaxed.get(), 0), field);
        CapsPtr both(gst_caps_intersect(relaxed.get(), allowed.get()));
        if (gst_caps_is_empty(both.get())) continue;
        guint best = 0;
        int bestDistance = G_MAXINT;
        for (guint i = 0; i < gst_caps_get_size(both.get()); ++i) {
            GstStructure* s = gst_caps_get_structure(both.get(), i);
            gst_structure_fixate_field_nearest_int(s, "width", width);
            int w = 0;
            gst_structure_get_int(s, "width", &w);
            if (std::abs(w - width) < bestDistance) {
                bestDistance = std::abs(w - width);
                best = i;
            }
        }
        CapsPtr chosen(gst_caps_copy_nth(both.get(), best));
        return CapsPtr(gst_caps_fixate(chosen.release()));
    }
    return wanted;
}

gboolean dropCaptionMeta(GstBuffer*, GstMeta** meta, gpointer) {
    if ((*meta)->info->api == GST_VIDEO_CAPTION_META_API_TYPE) *meta = nullptr;
    return TRUE;
}

}  // namespace

WriterSession::WriterSession(const WriterPlan& plan, const StreamLayout& layout, const QString& fileName,
                             bool keepCaptions, WriterReadings& readings, ErrorHandler onError,
                             qint64 reserveBytes)
    : fileName_(fileName),
      keepCaptions_(keepCaptions),
      readings_(readings),
      onError_(std::move(onError)),
      reserveBytes_(reserveBytes),
      unwatchedBytes_(kSpaceCheckBytes) {
    const auto cannot = [&](const QString& why) {
        return Error(QStringLiteral("The recording \"%1\" cannot start: %2").arg(fileName, why));
    };
    const QFileInfo file(fileName);
    if (!file.absoluteDir().exists())
        throw cannot(QStringLiteral("the folder \"%1\" does not exist.").arg(file.absolutePath()));
    if (file.isDir()) throw cannot(QStringLiteral("it is a folder."));
    if (!layout.video && !layout.audio)
        throw cannot(QStringLiteral("the source delivers no picture or sound."));

    RunningPipeline pipeline("writer-file");
    GstBin* bin = pipeline.bin();
    try {
        GstElement* muxer = addMade(bin, plan.muxer.factory, "muxer");
        applyProperties(muxer, plan.muxer);
        GstElement* sink = addMade(bin, QStringLiteral("filesink"), "file");
        g_object_set(sink, "location", QFile::encodeName(fileName).constData(), "sync", FALSE, "async", FALSE,
                     nullptr);
        link(muxer, sink, QStringLiteral("the container cannot be written"));
        if (reserveBytes_ > 0) {
            PadPtr written(gst_element_get_static_pad(sink, "sink"));
            gst_pad_add_probe(
                written.get(),
                static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                    gsize bytes = 0;
                    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST)
                        bytes = gst_buffer_list_calculate_size(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
                    else
                        bytes = gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
                    static_cast<WriterSession*>(data)->watchSpace(bytes);
                    return GST_PAD_PROBE_OK;
                },
                this, nullptr);
        }
        if (layout.video) buildVideo(bin, muxer, plan);
        if (layout.audio) buildAudio(bin, muxer, plan, layout.audioChannels);
    } catch (const Error& error) {
        throw cannot(error.message());
    }

    RunningPipeline::Handlers handlers;
    handlers.endOfStream = [this] {
        {
            std::lock_guard lock(doneMutex_);
            finished_ = true;
        }
        done_.notify_all();
    };
    handlers.error = [this](const QString& text, bool) {
        const bool first = !failed_.exchange(true);
        { std::lock_guard lock(doneMutex_); }
        done_.notify_all();
        // While the pipeline is being started the constructor reports the error itself.
        if (first && started_ && onError_)
            onError_(QStringLiteral("The recording \"%1\" stopped: %2").arg(fileName_, text));
        return true;
    };
    pipeline.watch(std::move(handlers));
    pipeline_ = std::move(pipeline);
    if (pipeline_.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE || failed_) {
        const QString reason = pipeline_.firstError();
        stop();
        throw cannot(reason.isEmpty() ? QStringLiteral("its pipeline did not start.") : reason);
    }
    if (reserveBytes_ > 0) {
        // The file sink has made the file by now. Without a descriptor to spare, the free space alone
        // is watched.
        reserveFd_ = ::open(QFile::encodeName(fileName_).constData(), O_WRONLY | O_CLOEXEC);
        if (reserveFd_ >= 0) holdReserve();
    }
    started_ = true;
}

WriterSession::~WriterSession() { stop(); }

void WriterSession::buildVideo(GstBin* bin, GstElement* muxer, const WriterPlan& plan) {
    GstElement* src = addSource(bin, "video_in", MediaKind::Video);
    // A constant frame rate: AVI counts frames, not times, so a dropped frame would pull sound and
    // picture apart; videorate repeats the previous picture instead (a reference, not a copy).
    GstElement* rate = addMade(bin, QStringLiteral("videorate"));
    GstElement* convert = addMade(bin, QStringLiteral("videoconvert"));
    GstElement* scale = addMade(bin, QStringLiteral("videoscale"));
    GstElement* lock = addMade(bin, QStringLiteral("capsfilter"));
    CapsPtr caps = rawCaps("video/x-raw", plan.video.rawFormat);
    if (plan.videoFormat && plan.videoFormat->width > 0 && plan.videoFormat->height > 0) {
        // The writer's own format: every picture is scaled (with borders) and re-timed to it.
        const VideoFormat& f = *plan.videoFormat;
        gst_caps_set_simple(caps.get(), "width", G_TYPE_INT, f.width, "height", G_TYPE_INT, f.height,
                            "pixel-aspect-ratio", GST_TYPE_FRACTION, f.pixelAspectNumerator,
                            f.pixelAspectDenominator, nullptr);
        if (f.rateNumerator > 0)
            gst_caps_set_simple(caps.get(), "framerate", GST_TYPE_FRACTION, f.rateNumerator,
                                std::max(1, f.rateDenominator), nullptr);
        videoLocked_ = true;
    }
    g_object_set(lock, "caps", caps.get(), nullptr);
    GstElement* encoder = addMade(bin, plan.video.factory);
    applyProperties(encoder, plan.video);
    GstElement* last = encoder;
    const QString refused = QStringLiteral("%1 cannot encode this picture").arg(plan.video.option);
    link(src, rate, refused);
    link(rate, convert, refused);
    link(convert, scale, refused);
    link(scale, lock, refused);
    link(lock, encoder, refused);
    if (!plan.video.parser.isEmpty()) {
        last = addMade(bin, plan.video.parser);
        link(encoder, last, refused);
    }
    link(last, muxer,
         QStringLiteral("the container %1 cannot take %2").arg(plan.muxer.option, plan.video.option));

    // Pictures handed to the encoder, and what the frame rate lock did to get them.
    PadPtr in(gst_element_get_static_pad(encoder, "sink"));
    gst_pad_add_probe(
        in.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            static_cast<WriterSession*>(data)->countEncoded(GST_PAD_PROBE_INFO_BUFFER(info));
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    PadPtr out(gst_element_get_static_pad(encoder, "src"));
    gst_segment_init(&encodedSegment_, GST_FORMAT_TIME);
    gst_pad_add_probe(
        out.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            static_cast<WriterSession*>(data)->restampEncoded(info);
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    videoSrc_ = addRef(src);
    videoLock_ = addRef(lock);
    videoRate_ = addRef(rate);
    videoEncoder_ = addRef(encoder);
}

void WriterSession::countEncoded(GstBuffer* buffer) {
    {
        std::lock_guard lock(encoderMutex_);
        // The file's timeline starts at zero with no gaps in its segment: a time on it is a running time.
        encoderTimes_.push_back(GST_BUFFER_PTS(buffer));
        // An encoder that leaves pictures out never takes their times; keep only what one can hold.
        if (encoderTimes_.size() > kEncoderHeldMax) encoderTimes_.pop_front();
    }
    readings_.videoFramesEncoded.fetch_add(1);
}

void WriterSession::readRateCounters() {
    if (!videoRate_ || stopping_) return;
    guint64 repeated = 0;
    guint64 skipped = 0;
    g_object_get(videoRate_.get(), "duplicate", &repeated, "drop", &skipped, nullptr);
    readings_.videoFramesRepeated.store(repeated);
    readings_.videoFramesSkipped.store(skipped);
}

void WriterSession::restampEncoded(GstPadProbeInfo* info) {
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
            const GstSegment* segment = nullptr;
            gst_event_parse_segment(event, &segment);
            if (segment->format == GST_FORMAT_TIME) gst_segment_copy_into(segment, &encodedSegment_);
        }
        return;
    }
    GstClockTime taken = GST_CLOCK_TIME_NONE;
    {
        std::lock_guard lock(encoderMutex_);
        if (!encoderTimes_.empty()) {
            taken = encoderTimes_.front();
            encoderTimes_.pop_front();
        }
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // Some encoders of the libav family stamp every picture with the largest time there is, which
    // makes a muxer wait for that time forever. They do not reorder pictures, so the picture that
    // comes out is the one that went in first; its time goes on the encoder's output timeline
    // (encoders may move that timeline, by 1000 hours, to make room for reordering).
    const bool bogus =
        !GST_BUFFER_PTS_IS_VALID(buffer) || GST_BUFFER_PTS(buffer) >= static_cast<GstClockTime>(G_MAXINT64);
    if (!bogus || !GST_CLOCK_TIME_IS_VALID(taken)) return;
    taken = gst_segment_position_from_running_time(&encodedSegment_, GST_FORMAT_TIME, taken);
    if (!GST_CLOCK_TIME_IS_VALID(taken)) return;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = taken;
    GST_BUFFER_DTS(buffer) = taken;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
}

void WriterSession::buildAudio(GstBin* bin, GstElement* muxer, const WriterPlan& plan, int channels) {
    GstElement* src = addSource(bin, "audio_in", MediaKind::Audio);
    // Gaps are filled with silence, for the same reason as the constant frame rate.
    GstElement* rate = addMade(bin, QStringLiteral("audiorate"));
    const QString refused = QStringLiteral("%1 cannot encode this sound").arg(plan.audio.option);
    const QString unfit =
        QStringLiteral("the container %1 cannot take %2").arg(plan.muxer.option, plan.audio.option);
    link(src, rate, refused);

    // One track, or one per channel pair: channels 1-2, 3-4, ... (an odd last channel alone).
    struct Track {
        int first;
        int width;
    };
    std::vector<Track> tracks;
    if (plan.splitChannels && channels > 2) {
        for (int first = 0; first < channels; first += 2)
            tracks.push_back({first, std::min(2, channels - first)});
    } else {
        tracks.push_back({0, 0});
    }
    GstElement* feed = rate;
    if (tracks.size() > 1) {
        feed = addMade(bin, QStringLiteral("tee"));
        link(rate, feed, refused);
    }
    for (const Track& track : tracks) {
        GstElement* head = feed;
        if (tracks.size() > 1) {
            head = addMade(bin, QStringLiteral("queue"));
            link(feed, head, refused);
        }
        GstElement* convert = addMade(bin, QStringLiteral("audioconvert"));
        if (track.width > 0) routeChannels(convert, channels, track.width, track.first);
        GstElement* resample = addMade(bin, QStringLiteral("audioresample"));
        GstElement* filter = addMade(bin, QStringLiteral("capsfilter"));
        CapsPtr caps = rawCaps("audio/x-raw", plan.audio.rawFormat);
        if (track.width > 0) gst_caps_set_simple(caps.get(), "channels", G_TYPE_INT, track.width, nullptr);
        if (plan.audioFormat) {
            // The writer's own format: its sample rate, and its channel count for a single track.
            if (plan.audioFormat->rate > 0)
                gst_caps_set_simple(caps.get(), "rate", G_TYPE_INT, plan.audioFormat->rate, nullptr);
            if (track.width == 0 && plan.audioFormat->channels > 0)
                gst_caps_set_simple(caps.get(), "channels", G_TYPE_INT, plan.audioFormat->channels, nullptr);
        }
        g_object_set(filter, "caps", caps.get(), nullptr);
        link(head, convert, refused);
        link(convert, resample, refused);
        link(resample, filter, refused);
        GstElement* last = filter;
        if (!plan.audio.factory.isEmpty()) {
            GstElement* encoder = addMade(bin, plan.audio.factory);
            applyProperties(encoder, plan.audio);
            link(last, encoder, refused);
            last = encoder;
        }
        if (!plan.audio.parser.isEmpty()) {
            GstElement* parser = addMade(bin, plan.audio.parser);
            link(last, parser, refused);
            last = parser;
        }
        link(last, muxer, unfit);
    }
    audioSrc_ = addRef(src);
}

void WriterSession::lockPictureFormat(GstCaps* caps) {
    // The file keeps the first picture size and rate; a source that changes format later is
    // scaled and re-timed to it, as a container cannot change them mid-file.
    CapsPtr fixed(gst_caps_new_empty_simple("video/x-raw"));
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    GstStructure* f = gst_caps_get_structure(fixed.get(), 0);
    for (const char* field : {"width", "height", "framerate", "pixel-aspect-ratio"})
        if (const GValue* v = gst_structure_get_value(s, field)) gst_structure_set_value(f, field, v);
    GstCaps* current = nullptr;
    g_object_get(videoLock_.get(), "caps", &current, nullptr);
    CapsPtr owned(current);
    if (owned && !gst_caps_is_empty(owned.get()))
        if (const GValue* format = gst_structure_get_value(gst_caps_get_structure(owned.get(), 0), "format"))
            gst_structure_set_value(f, "format", format);
    if (videoEncoder_) fixed = fitToEncoder(std::move(fixed), videoEncoder_.get());
    g_object_set(videoLock_.get(), "caps", fixed.get(), nullptr);
    videoLocked_ = true;
}

void WriterSession::push(MediaKind kind, BufferPtr buffer, GstCaps* caps) {
    GstElement* src = kind == MediaKind::Video ? videoSrc_.get() : audioSrc_.get();
    if (src == nullptr || !buffer || !GST_BUFFER_PTS_IS_VALID(buffer.get()) || failed_ || stopping_) return;
    GstBuffer* in = buffer.get();
    GstClockTime pts = 0;
    {
        std::lock_guard lock(mutex_);
        CapsPtr& known = kind == MediaKind::Video ? videoCaps_ : audioCaps_;
        // The same caps come with every buffer; only a change is looked into.
        if (caps != nullptr && caps != known.get()) {
            if (!known || !gst_caps_is_equal(caps, known.get())) {
                if (kind == MediaKind::Video && !videoLocked_ && videoLock_) lockPictureFormat(caps);
                gst_app_src_set_caps(GST_APP_SRC(src), caps);
            }
            known.reset(gst_caps_ref(caps));
        }
        pts = GST_BUFFER_PTS(in) + base_;
        const GstClockTime end = pts + (GST_BUFFER_DURATION_IS_VALID(in) ? GST_BUFFER_DURATION(in) : 0);
        if (end > end_) end_ = end;
        if (kind == MediaKind::Video && end > readings_.videoTime.load()) readings_.videoTime.store(end);
    }
    // The header is this writer's own; the picture and sound stay shared with the producer.
    GstBuffer* out = gst_buffer_make_writable(buffer.release());
    GST_BUFFER_PTS(out) = pts;
    GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
    if (!keepCaptions_ && kind == MediaKind::Video) gst_buffer_foreach_meta(out, &dropCaptionMeta, nullptr);
    if (gst_app_src_push_buffer(GST_APP_SRC(src), out) != GST_FLOW_OK) return;
    std::atomic<bool>& taken = kind == MediaKind::Video ? pictureTaken_ : soundTaken_;
    if (!taken.load()) {
        {
            std::lock_guard lock(doneMutex_);
            taken = true;
        }
        done_.notify_all();
    }
}

void WriterSession::rebase() {
    std::lock_guard lock(mutex_);
    base_ = end_;
}

void WriterSession::watchSpace(gsize bytes) {
    if (lowSpace_ || !started_) return;
    unwatchedBytes_ += static_cast<qint64>(bytes);
    if (unwatchedBytes_ < kSpaceCheckBytes) return;
    unwatchedBytes_ = 0;
    // A disk filled at once by another program leaves no free space, and the reserve cannot follow.
    const bool reserveHeld = reserveFd_ < 0 || holdReserve();
    const QString folder = QFileInfo(fileName_).absolutePath();
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0 && reserveHeld) return;
    const qint64 available = static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
    if ((reserveHeld && available >= reserveBytes_) || lowSpace_.exchange(true)) return;
    // What is still on its way to the muxer and the index it writes at the end fit in the reserve.
    endOfStream(MediaKind::Video);
    endOfStream(MediaKind::Audio);
    if (onError_)
        onError_(QStringLiteral("The recording \"%1\" stopped: the disk of the folder \"%2\" is full "
                                "(%3 MB left).")
                     .arg(fileName_, folder)
                     .arg(static_cast<double>(available) / (1024 * 1024), 0, 'f', 1));
}

bool WriterSession::holdReserve() {
    struct stat file = {};
    if (::fstat(reserveFd_, &file) != 0) return true;
    // Blocks past the end of the file: its size does not change, and writing into them needs no
    // more room on the disk.
    if (::fallocate(reserveFd_, FALLOC_FL_KEEP_SIZE, file.st_size, reserveBytes_) == 0) return true;
    if (errno == ENOSPC || errno == EDQUOT) return false;
    // A file system that cannot allocate ahead (network shares, FAT): the free space alone is watched.
    ::close(reserveFd_);
    reserveFd_ = -1;
    return true;
}

void WriterSession::releaseReserve() {
    if (reserveFd_ < 0) return;
    struct stat file = {};
    // Cutting the file at its own size frees the blocks held past its end; should that fail, they go
    // with the file.
    if (::fstat(reserveFd_, &file) == 0) {
        [[maybe_unused]] const int cut = ::ftruncate(reserveFd_, file.st_size);
    }
    ::close(reserveFd_);
    reserveFd_ = -1;
}

void WriterSession::endOfStream(MediaKind kind) {
    GstElement* src = kind == MediaKind::Video ? videoSrc_.get() : audioSrc_.get();
    if (src != nullptr) gst_app_src_end_of_stream(GST_APP_SRC(src));
}

bool WriterSession::waitFirstMedia(std::chrono::milliseconds timeout, std::chrono::milliseconds soundAfter) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(doneMutex_);
    if (videoSrc_) done_.wait_until(lock, deadline, [&] { return pictureTaken_.load() || failed_.load(); });
    // Sound comes in short blocks: a source that has one sends it within moments of the picture.
    if (audioSrc_)
        done_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + soundAfter),
                         [&] { return soundTaken_.load() || failed_.load(); });
    return (!videoSrc_ || pictureTaken_) && (!audioSrc_ || soundTaken_) && !failed_;
}

bool WriterSession::waitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(doneMutex_);
    done_.wait_for(lock, timeout, [this] { return finished_.load() || failed_.load(); });
    return finished_;
}

void WriterSession::stop() {
    if (pipeline_) readRateCounters();  // the frame rate lock forgets them when it stops
    stopping_ = true;
    pipeline_.stop();
    releaseReserve();
}

}  // namespace engine
