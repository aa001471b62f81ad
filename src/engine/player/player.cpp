#include "engine/player/player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/format_side.h"
#include "engine/core/freed_memory.h"
#include "engine/core/gst_handles.h"
#include "engine/core/producer_hub.h"
#include "engine/core/text.h"
#include "engine/media/media_info.h"
#include "engine/player/output_timeline.h"
#include "engine/player/player_pipeline.h"
#include "engine/player/playlist.h"
#include "engine/player/scrub_control.h"
#include "engine/player/task_thread.h"
#include "engine/player/waveform_overlay.h"

namespace engine {

namespace {

// How long play() waits for a file to open and show its first picture.
constexpr GstClockTime kOpenWait = 5 * GST_SECOND;
// Consumers render this long after the player hands a buffer out, for their own conversion work.
constexpr GstClockTime kLatency = 50 * GST_MSECOND;
// A scrub whose key frame has not shown by then, while the pipeline has finished its seek, goes on
// as if it had, so a seek that brings no picture (the end of the file) never holds up the exact
// frame. While the pipeline is still busy with the seek (a loaded machine decodes slowly) the key
// frame is waited for, checking this often, up to kScrubGiveUp.
constexpr std::chrono::milliseconds kScrubStall{250};
constexpr std::chrono::milliseconds kScrubGiveUp{3000};

enum Mode : int {
    kModeClosed = kStateClosed,
    kModeStopped = kStateStopped,
    kModePaused = kStatePaused,
    kModePlaying = kStateRunning
};

}  // namespace

struct Player::Impl {
    explicit Impl(Player* owner);

    // The control lock of every operation; events raised under it go out once it is released, so a
    // sink may call the player back.
    class Control {
    public:
        explicit Control(Impl& d) : d_(d), lock_(d.control) {}
        ~Control() {
            lock_.unlock();
            for (const auto& [event, detail] : events_) d_.self->raiseEvent(event, detail);
        }
        Control(const Control&) = delete;
        Control& operator=(const Control&) = delete;
        void raise(const char* event, const QString& detail = {}) {
            events_.emplace_back(QString::fromLatin1(event), detail);
        }

    private:
        Impl& d_;
        std::unique_lock<std::mutex> lock_;
        std::vector<std::pair<QString, QString>> events_;
    };

    VideoFormat videoFormat() const { return formats.video(); }
    AudioFormat audioFormat() const { return formats.audio(); }
    StreamLayout layout() const {
        StreamLayout layout;
        layout.video = true;
        layout.audio = true;
        layout.audioChannels = audioFormat().channels;
        return layout;
    }
    std::shared_ptr<PlaylistItem> currentItem() const { return playlist.currentItem(); }
    bool empty() const { return playlist.empty(); }

    // Control lock held for all of these.
    void openOutput();
    void closeOutput();
    void teardown();
    void showBackground(Control& c);
    bool loadItem(Control& c, int index, double seconds, Mode target);
    // Exact seek; ends any scrub. `wait`: a paused player returns once the picture is there.
    bool seekCurrent(double seconds, bool wait = true);
    bool scrubTo(double seconds);
    bool seekKeyFrame(double seconds);
    // `shownAt`: the stream time of the key frame that came, or a negative value when none did.
    void onScrubPicture(std::uint64_t generation, std::uint64_t ticket, double shownAt);
    // Looks, after kScrubStall, whether the key frame of `ticket` came; `waited` so far.
    void watchScrubStall(std::uint64_t generation, std::uint64_t ticket, std::chrono::milliseconds waited);
    void failTo(Control& c, const QString& reason);
    void reopen(Control& c);
    void span(const PlaylistItem& item, double seconds, double* start, double* stop) const;

    PlayerPipeline::Callbacks callbacksFor(std::uint64_t generation, bool item);
    void onSample(std::uint64_t generation, bool item, MediaKind kind, GstSample* sample, GstElement* sink,
                  bool preroll);
    void onEnded(std::uint64_t generation);
    void onFailed(std::uint64_t generation, const QString& reason);

    Player* const self;
    const std::shared_ptr<ProducerHub> hub = std::make_shared<ProducerHub>();
    ClockPtr clock;

    std::mutex control;
    std::unique_ptr<PlayerPipeline> run;
    bool runIsItem = false;
    bool outputOpen = false;
    bool bars = false;
    bool atEnd = false;
    double pending = 0.0;  // where a stopped player starts its current item

    ScrubControl scrub;

    std::atomic<int> mode{kModeClosed};
    // The output formats: any of the format table.
    FormatSide formats{
        kSideOutput,
        {[] { return videoFormatTable(); }, [] { return audioFormatTable(); }},
        {QStringLiteral("The player has no input formats."), [](const QString& kind, const QString& format) {
             return QStringLiteral("The player cannot deliver the %1 format %2.").arg(kind, format);
         }}};

    Playlist playlist;

    // Streaming side.
    std::atomic<std::uint64_t> generation{0};
    OutputTimeline timeline;
    std::atomic<double> position{0.0};
    std::atomic<bool> deliverPreroll{false};
    std::atomic<bool> firstDelivered{false};
    WaveformOverlay waveform;

    // End of item, late failures and scrub follow-ups are handled there, off the streaming threads,
    // which cannot stop or seek their own pipeline. Last, so that it stops before the rest goes.
    TaskThread tasks;
};

Player::Impl::Impl(Player* owner) : self(owner), clock(gst_system_clock_obtain()) {}

void Player::Impl::openOutput() {
    if (outputOpen) return;
    const GstClockTime base = gst_clock_get_time(clock.get());
    timeline.start(base);
    hub->producerStarted(clock.get(), base, kLatency, layout());
    outputOpen = true;
}

void Player::Impl::closeOutput() {
    teardown();
    if (outputOpen) hub->producerStopped();
    outputOpen = false;
}

void Player::Impl::teardown() {
    // Callbacks of the pipeline going away are recognised by their generation and ignored.
    generation.fetch_add(1);
    scrub.end();
    run.reset();
    runIsItem = false;
    hub->levels()->reset(0);
    waveform.clear();
}

void Player::Impl::showBackground(Control& c) {
    teardown();
    if (!outputOpen) return;
    try {
        run = PlayerPipeline::forBackground(bars, videoFormat(), audioFormat(),
                                            callbacksFor(generation, false));
        run->play();
    } catch (const Error& error) {
        run.reset();
        c.raise(kEventError, error.message());
    }
}

void Player::Impl::failTo(Control& c, const QString& reason) {
    showBackground(c);
    mode = outputOpen ? kModeStopped : kModeClosed;
    atEnd = false;
    c.raise(kEventError, reason);
}

void Player::Impl::span(const PlaylistItem& item, double seconds, double* start, double* stop) const {
    const ItemTimes times = item.times();
    const double end = times.out > times.in ? times.out : -1.0;
    double at = std::max(seconds, times.in);
    if (end >= 0.0)
        at = std::min(at, end);
    else if (times.length > 0.0)
        at = std::min(at, times.length);
    *start = at;
    *stop = end;
}

bool Player::Impl::loadItem(Control& c, int index, double seconds, Mode target) {
    teardown();
    std::shared_ptr<PlaylistItem> item = playlist.load(index);
    if (!item) return false;
    atEnd = false;
    firstDelivered = false;
    deliverPreroll = target == kModePaused;
    try {
        run = PlayerPipeline::forItem(item->source(), videoFormat(), audioFormat(),
                                      callbacksFor(generation, true));
    } catch (const Error& error) {
        failTo(c, error.message());
        return false;
    }
    runIsItem = true;
    QString reason;
    if (!run->open(kOpenWait, &reason)) {
        failTo(c, QStringLiteral("The player cannot play \"%1\": %2").arg(item->source(), reason));
        return false;
    }
    if (item->times().length <= 0.0) item->setLength(run->duration());
    double start = 0.0;
    double stop = -1.0;
    span(*item, seconds, &start, &stop);
    position = start;
    run->seek(start, stop, target == kModePaused);
    if (run->hasItemAudio()) hub->levels()->reset(1);
    if (target == kModePlaying) run->play();
    mode = target;
    return true;
}

bool Player::Impl::seekCurrent(double seconds, bool wait) {
    scrub.end();
    std::shared_ptr<PlaylistItem> item = currentItem();
    if (!item || !run || !runIsItem) return false;
    double start = 0.0;
    double stop = -1.0;
    span(*item, seconds, &start, &stop);
    atEnd = false;
    deliverPreroll = mode == kModePaused;
    position = start;
    return run->seek(start, stop, wait && mode == kModePaused);
}

bool Player::Impl::scrubTo(double seconds) {
    if (!scrub.want(seconds)) return true;
    return seekKeyFrame(seconds);
}

bool Player::Impl::seekKeyFrame(double seconds) {
    std::shared_ptr<PlaylistItem> item = currentItem();
    if (!item || !run || !runIsItem) {
        scrub.end();
        return false;
    }
    double start = 0.0;
    double stop = -1.0;
    span(*item, seconds, &start, &stop);
    const std::uint64_t ticket = scrub.sending(seconds, start);
    atEnd = false;
    deliverPreroll = mode == kModePaused;
    position = start;
    // The key frame lies at or before the start, so never past the out point.
    if (!run->seek(start, stop, false, PlayerPipeline::Landing::KeyFrameBefore)) {
        scrub.end();
        return false;
    }
    // Armed once the flush is done, so only a picture from the new place counts.
    scrub.sent(ticket);
    watchScrubStall(generation, ticket, std::chrono::milliseconds(0));
    return true;
}

void Player::Impl::watchScrubStall(std::uint64_t gen, std::uint64_t ticket,
                                   std::chrono::milliseconds waited) {
    tasks.postAfter(kScrubStall, [this, gen, ticket, waited] {
        const std::chrono::milliseconds now = waited + kScrubStall;
        {
            Control c(*this);
            if (gen != generation.load() || !scrub.awaiting(ticket)) return;
            if (run && run->seeking() && now < kScrubGiveUp) {
                watchScrubStall(gen, ticket, now);
                return;
            }
        }
        onScrubPicture(gen, ticket, -1.0);
    });
}

void Player::Impl::onScrubPicture(std::uint64_t gen, std::uint64_t ticket, double shownAt) {
    Control c(*this);
    if (gen != generation.load()) return;
    switch (scrub.keyFrameShown(ticket, shownAt, run ? run->frameDuration() : 0.0)) {
        case ScrubControl::Step::None:
            return;
        case ScrubControl::Step::KeyFrameAgain:
            seekKeyFrame(scrub.latest());
            return;
        case ScrubControl::Step::Settled:
            // Held there, the position reads as an exact seek's would.
            if (mode == kModePaused) position = scrub.start();
            return;
        case ScrubControl::Step::Exact: {
            const double target = scrub.latest();
            // Not waiting: the program may scrub again at any moment, and that must not queue behind
            // this.
            seekCurrent(target, false);
            scrub.exactSent();
            return;
        }
    }
}

void Player::Impl::reopen(Control& c) {
    if (!outputOpen) return;
    const Mode was = static_cast<Mode>(mode.load());
    const bool item = runIsItem;
    const double at = position;
    const int index = playlist.current();
    // Consumers rebuild on the new layout and caps when the producer starts again.
    closeOutput();
    openOutput();
    if (item && (was == kModePlaying || was == kModePaused))
        loadItem(c, index, at, was);
    else
        showBackground(c);
}

PlayerPipeline::Callbacks Player::Impl::callbacksFor(std::uint64_t gen, bool item) {
    PlayerPipeline::Callbacks callbacks;
    callbacks.sample = [this, gen, item](MediaKind kind, GstSample* sample, GstElement* sink, bool preroll) {
        onSample(gen, item, kind, sample, sink, preroll);
    };
    callbacks.ended = [this, gen] { tasks.post([this, gen] { onEnded(gen); }); };
    callbacks.failed = [this, gen](const QString& reason) {
        tasks.post([this, gen, reason] { onFailed(gen, reason); });
    };
    callbacks.level = [this, gen](const double* peaks, int channels) {
        if (gen == generation.load()) hub->levels()->update(0, peaks, channels);
    };
    return callbacks;
}

void Player::Impl::onSample(std::uint64_t gen, bool item, MediaKind kind, GstSample* sample, GstElement* sink,
                            bool preroll) {
    if (gen != generation.load()) return;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (buffer == nullptr || segment == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (item && kind == MediaKind::Video) {
        const GstClockTime streamTime = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
        if (GST_CLOCK_TIME_IS_VALID(streamTime)) position = static_cast<double>(streamTime) / GST_SECOND;
    }

    // Consumers see one timeline (output_timeline.h): the moment the sample is shown, on the player's clock.
    GstClockTime when = GST_CLOCK_TIME_NONE;
    if (preroll) {
        // A paused picture (after a seek) is shown now; while playing, the same frame follows as a sample.
        if (kind != MediaKind::Video || !deliverPreroll) return;
        when = gst_clock_get_time(clock.get());
    } else {
        const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts);
        if (!GST_CLOCK_TIME_IS_VALID(running)) return;
        when = gst_element_get_base_time(sink) + running;
    }
    SamplePtr drawn;
    if (kind == MediaKind::Audio)
        waveform.onAudio(sample);
    else
        drawn = waveform.draw(sample);
    SamplePtr delivered = timeline.restamp(kind, drawn ? drawn.get() : sample, when);
    if (!delivered) return;
    hub->deliver(kind, delivered.get());
    if (item && kind == MediaKind::Video) {
        if (const std::uint64_t ticket = scrub.pictureCame(); ticket != 0) {
            const double shownAt = position;
            tasks.post([this, gen, ticket, shownAt] { onScrubPicture(gen, ticket, shownAt); });
        }
    }
    if (item && !firstDelivered.exchange(true)) self->raiseEvent(QString::fromLatin1(kEventStarted));
}

void Player::Impl::onEnded(std::uint64_t gen) {
    Control c(*this);
    if (gen != generation.load() || mode != kModePlaying || !runIsItem) return;
    // A key frame shown while scrubbing can lie at the very end; the exact frame that follows decides.
    if (scrub.keyFrameOnWay()) return;
    std::shared_ptr<PlaylistItem> item = currentItem();
    if (item && isTrue(self->property(kPropLoop))) {
        seekCurrent(item->times().in);
        return;
    }
    int next = -1;
    double nextIn = 0.0;
    if (playlist.next(&next, &nextIn)) {
        loadItem(c, next, nextIn, kModePlaying);
        return;
    }
    // The last picture stays; consumers simply receive nothing more until the program acts.
    atEnd = true;
    run->pause();
    mode = kModePaused;
    c.raise(kEventEof);
}

void Player::Impl::onFailed(std::uint64_t gen, const QString& reason) {
    Control c(*this);
    if (gen != generation.load()) return;
    if (runIsItem)
        failTo(c, QStringLiteral("The player stopped: %1").arg(reason));
    else
        c.raise(kEventError, reason);
}

Player::Player() : d_(std::make_unique<Impl>(this)) { initialize(); }

Player::~Player() {
    d_->tasks.stop();
    std::lock_guard lock(d_->control);
    d_->closeOutput();
}

int Player::itemCount() const { return d_->playlist.count(); }

std::shared_ptr<PlaylistItem> Player::item(int index) const { return d_->playlist.item(index); }

int Player::add(const QString& source) { return d_->playlist.add(std::make_shared<PlaylistItem>(source)); }

void Player::remove(int first, int count) {
    Impl::Control c(*d_);
    if (!d_->playlist.remove(first, count)) return;
    if (d_->runIsItem) {
        d_->showBackground(c);
        d_->mode = d_->outputOpen ? kModeStopped : kModeClosed;
    }
    d_->atEnd = false;
    d_->pending = 0.0;
    d_->position = 0.0;
}

bool Player::setPosition(int index, double seconds) {
    Impl::Control c(*d_);
    if (!d_->playlist.contains(index)) return false;
    const int current = d_->playlist.current();
    const int mode = d_->mode;
    if (d_->runIsItem && (mode == kModePlaying || mode == kModePaused)) {
        if (index == current) return d_->seekCurrent(seconds);
        return d_->loadItem(c, index, seconds, static_cast<Mode>(mode));
    }
    d_->playlist.setCurrent(index);
    d_->pending = seconds;
    d_->position = seconds;
    d_->atEnd = false;
    return true;
}

PlaylistPosition Player::currentPosition() const {
    PlaylistPosition position;
    position.item = d_->playlist.currentIndex();
    position.seconds = d_->position;
    return position;
}

bool Player::setBackground(const QString& name) {
    bool bars = false;
    if (name == QLatin1String(kBackgroundColorBars))
        bars = true;
    else if (!name.isEmpty())
        return false;
    Impl::Control c(*d_);
    if (bars == d_->bars) return true;
    d_->bars = bars;
    // A running background cannot change its picture in place (player_pipeline.cpp): it is made again.
    if (d_->run && !d_->runIsItem) d_->showBackground(c);
    return true;
}

bool Player::setFileName(const QString& path) {
    remove(0, -1);
    if (path.isEmpty()) return false;
    auto item = std::make_shared<PlaylistItem>(path);
    // Readable media always names its container; anything else leaves the playlist empty.
    if (item->property(kInfoFormat).isEmpty()) return false;
    d_->playlist.add(std::move(item));
    d_->playlist.setCurrent(0);
    return true;
}

bool Player::play() {
    Impl::Control c(*d_);
    d_->openOutput();
    if (d_->empty()) {
        if (!d_->run) d_->showBackground(c);
        d_->mode = kModeStopped;
        return false;
    }
    switch (d_->mode) {
        case kModePlaying:
            return true;
        case kModePaused:
            d_->mode = kModePlaying;
            d_->deliverPreroll = false;
            if (d_->atEnd) d_->seekCurrent(d_->currentItem()->times().in);  // from the end: again
            d_->run->play();
            return true;
        default: {
            return d_->loadItem(c, d_->playlist.current(), d_->pending, kModePlaying);
        }
    }
}

bool Player::pause() {
    Impl::Control c(*d_);
    d_->openOutput();
    if (d_->empty()) {
        if (!d_->run) d_->showBackground(c);
        d_->mode = kModeStopped;
        return false;
    }
    switch (d_->mode) {
        case kModePlaying:
            d_->deliverPreroll = true;
            d_->run->pause();
            d_->mode = kModePaused;
            return true;
        case kModePaused:
            return true;
        default: {
            return d_->loadItem(c, d_->playlist.current(), d_->pending, kModePaused);
        }
    }
}

void Player::stop() {
    Impl::Control c(*d_);
    d_->openOutput();
    const bool itemShown = d_->runIsItem;
    d_->showBackground(c);
    // The item's decoders are gone with its pipeline.
    if (itemShown) returnFreedMemory();
    d_->mode = kModeStopped;
    d_->atEnd = false;
    d_->pending = 0.0;
    d_->position = 0.0;
}

bool Player::seek(double seconds, SeekMode seekMode) {
    Impl::Control c(*d_);
    if (d_->empty()) return false;
    const int mode = d_->mode;
    if (d_->runIsItem && (mode == kModePlaying || mode == kModePaused))
        return seekMode == SeekMode::Scrub ? d_->scrubTo(seconds) : d_->seekCurrent(seconds);
    d_->pending = seconds;
    d_->position = seconds;
    return true;
}

ItemTimes Player::inOut() const {
    std::shared_ptr<PlaylistItem> item = d_->currentItem();
    return item ? item->times() : ItemTimes{};
}

void Player::setInOut(double in, double out) {
    if (std::shared_ptr<PlaylistItem> item = d_->currentItem()) item->setInOut(in, out);
}

void Player::start(Object* source) {
    if (source != nullptr) throw Error("The player plays its playlist and takes no source object.");
    Impl::Control c(*d_);
    d_->openOutput();
    if (!d_->run) {
        d_->showBackground(c);
        d_->mode = kModeStopped;
    }
}

void Player::close() {
    Impl::Control c(*d_);
    const bool wasOpen = d_->outputOpen;
    d_->closeOutput();
    d_->mode = kModeClosed;
    d_->atEnd = false;
    if (wasOpen) c.raise(kEventClosed);
}

int Player::state() const { return d_->mode; }

bool Player::atEnd() const {
    std::lock_guard lock(d_->control);
    return d_->atEnd;
}

bool Player::propertyChanged(const QString& name, const QString& value) {
    if (name == QLatin1String(kPropOverlayWaveform)) d_->waveform.setOn(isTrue(value));
    return true;
}

std::shared_ptr<ProducerHub> Player::producerHub() const { return d_->hub; }

int Player::videoFormatCount(int side) const { return d_->formats.videoCount(side); }

VideoFormat Player::videoFormatAt(int side, int index) const { return d_->formats.videoAt(side, index); }

VideoFormat Player::currentVideoFormat(int side, int* index) const {
    return d_->formats.currentVideo(side, index);
}

void Player::setVideoFormat(int side, const VideoFormat& format) {
    Impl::Control c(*d_);
    if (d_->formats.setVideo(side, format)) d_->reopen(c);
}

int Player::audioFormatCount(int side) const { return d_->formats.audioCount(side); }

AudioFormat Player::audioFormatAt(int side, int index) const { return d_->formats.audioAt(side, index); }

AudioFormat Player::currentAudioFormat(int side, int* index) const {
    return d_->formats.currentAudio(side, index);
}

void Player::setAudioFormat(int side, const AudioFormat& format) {
    Impl::Control c(*d_);
    if (d_->formats.setAudio(side, format)) d_->reopen(c);
}

int Player::audioTrackCount() const { return d_->hub->levels()->trackCount(); }

AudioTrackLevel Player::audioTrack(int index) const {
    const LevelStore& levels = *d_->hub->levels();
    const int count = levels.trackCount();
    if (count == 0) throw Error("The player has no audio track playing.");
    if (index < 0 || index >= count)
        throw Error(QStringLiteral("There is no audio track number %1.").arg(index));
    return {d_->playlist.trackName(), levels.trackLevel(index), levels.channelLevels(index)};
}

}  // namespace engine
