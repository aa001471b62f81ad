/*
 * Captures live video and audio from catalog devices through a pipeline built in Impl::build: each
 * device's capture branch ends in an appsink, audio passing a level meter first, and the appsink
 * callbacks hand every sample to a delay buffer that passes it on to the producer hub. Device,
 * line, format and device-page changes all go through restartIfRunning, which stops and rebuilds a
 * running capture and only records the change otherwise. An error from the streaming thread either
 * closes the source through failed, or, when it comes from a real device element, is posted to the
 * user-interface thread, where fallBack rebuilds the capture with the built-in device in its
 * place. A generation counter and a weak pointer let late news about a replaced capture or a
 * destroyed source be dropped.
 */
#include "engine/sources/live_source.h"

#include <gst/app/gstappsink.h>

#include <atomic>

#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/format_list.h"
#include "engine/core/format_side.h"
#include "engine/core/element_properties.h"
#include "engine/core/gst_handles.h"
#include "engine/core/main_thread.h"
#include "engine/core/producer_hub.h"
#include "engine/core/running_pipeline.h"
#include "engine/core/text.h"
#include "engine/sources/audio_channel_map.h"
#include "engine/sources/capture_branch.h"
#include "engine/sources/delay_buffer.h"
#include "engine/sources/delay_ring.h"
#include "engine/sources/device_catalog.h"
#include "engine/sources/device_property_page.h"
#include "engine/sources/live_source_config.h"

namespace engine {

namespace {

// The level element reports peaks every 40 ms, which is once per frame at 25 frames per second.
constexpr GstClockTime kLevelInterval = 40 * GST_MSECOND;
// How long start waits for an asynchronous change to PLAYING before judging the result; a device
// still pending then counts as running unless an error was posted.
constexpr GstClockTime kStartWait = 3 * GST_SECOND;

// Asks the element feeding the sink for its latency and returns the minimum, or 0 when the query
// fails or gives no valid time.
GstClockTime upstreamLatency(GstElement* sink) {
    PadPtr pad(gst_element_get_static_pad(sink, "sink"));
    QueryPtr query(gst_query_new_latency());
    GstClockTime min = 0;
    if (pad && gst_pad_peer_query(pad.get(), query.get())) {
        gboolean live = FALSE;
        gst_query_parse_latency(query.get(), &live, &min, nullptr);
        if (!GST_CLOCK_TIME_IS_VALID(min)) min = 0;
    }
    return min;
}

// Whether `origin` is the element called `name` or lies inside it.
bool cameFrom(GstObject* origin, const char* name) {
    // The object is referenced first so each step up can release the previous one through reset;
    // gst_object_get_parent returns null above the top-level bin, ending the loop.
    GstObjectPtr<GstObject> current(origin != nullptr ? GST_OBJECT(gst_object_ref(origin)) : nullptr);
    while (current) {
        if (g_strcmp0(GST_OBJECT_NAME(current.get()), name) == 0) return true;
        current.reset(gst_object_get_parent(current.get()));
    }
    return false;
}

// The page values stored on the source for the device list `type`, set on the element that stands for
// the device; a value the element does not take is left out.
void applyDevicePage(const Object& source, GstBin* bin, const QString& type, const char* element) {
    // gst_bin_get_by_name also searches nested bins; a build without that element gets no page
    // values.
    ElementPtr target(gst_bin_get_by_name(bin, element));
    if (!target) return;
    const QString prefix = devicePagePrefix(type);
    for (const QString& name : source.propertyNames()) {
        if (!name.startsWith(prefix)) continue;
        const QString value = source.property(name);
        // The prefix is cut off to get the element's property name; empty values are skipped, so
        // the freshly built element keeps its default.
        if (!value.isEmpty()) setPropertyFromText(target.get(), name.mid(prefix.size()), value);
    }
}

}  // namespace

struct LiveSource::Impl {
    explicit Impl(LiveSource* owner)
        : self(owner),
          formats(kSideInput, {[this] { return videoFormats(); }, [this] { return audioFormats(); }},
                  {QStringLiteral("The live source has no output formats."),
                   [this](const QString& kind, const QString& format) {
                       // The kind chooses which device is named in the message for a format the
                       // device cannot capture.
                       const CatalogDevice& device =
                           kind == QLatin1String("video") ? videoDevice() : audioDevice();
                       return QStringLiteral("The device \"%1\" cannot capture the %2 format %3.")
                           .arg(device.name, kind, format);
                   }}) {}

    // A lost device is replaced by the built-in one; a name not in the catalog, including the
    // empty name, resolves to the default device.
    const CatalogDevice& videoDevice() const {
        DeviceCatalog& catalog = DeviceCatalog::instance();
        if (videoLost) return catalog.builtInVideo();
        const CatalogDevice* device = catalog.findVideo(videoName);
        return device != nullptr ? *device : catalog.defaultVideo();
    }
    const CatalogDevice& audioDevice() const {
        DeviceCatalog& catalog = DeviceCatalog::instance();
        if (audioLost) return catalog.builtInAudio();
        const CatalogDevice* device = catalog.findAudio(audioName);
        return device != nullptr ? *device : catalog.defaultAudio();
    }
    // An empty or stale line choice falls back to the device's first line.
    static QString lineOf(const CatalogDevice& device, const QString& chosen) {
        return device.lines.contains(chosen) ? chosen : device.lines.first();
    }
    std::vector<VideoFormat> videoFormats() const {
        // The format table narrowed to the codes the device reports.
        return format_list::withCodes(videoFormatTable(), videoDevice().formatCodes);
    }
    std::vector<AudioFormat> audioFormats() const {
        return format_list::withCodes(audioFormatTable(), audioDevice().formatCodes);
    }

    CaptureOptions captureOptions() const {
        CaptureOptions options;
        // The VANC switch gates both caption and ancillary capture; 10-bit output is independent
        // of it.
        const bool vanc = isTrue(self->property(kPropVancCapture));
        options.captureCaptions = vanc && isTrue(self->property(kPropVancCaptureCc));
        options.captureAncillary = vanc && isTrue(self->property(kPropVancCaptureAnc));
        options.tenBit = isTrue(self->property(kPropOutput10Bit));
        return options;
    }

    void build();
    void stop();
    void restartIfRunning();
    void failed(const QString& reason);
    // On the user-interface thread: the device of the capture `generation` stopped delivering; the
    // capture goes on with the built-in source in its place.
    void fallBack(std::uint64_t generation, bool video, bool audio, const QString& reason);
    // Empties the device page of `type` without restarting (a new device has other properties).
    void forgetDevicePage(const QString& type);

    static GstFlowReturn onVideoSample(GstAppSink* sink, gpointer data);
    static GstFlowReturn onAudioSample(GstAppSink* sink, gpointer data);

    LiveSource* const self;
    std::shared_ptr<ProducerHub> hub = std::make_shared<ProducerHub>();
    // Every sample goes to the consumers through the delay buffer, which passes real time on when off.
    DelayBuffer delay{hub};
    std::atomic<std::uint64_t> videoFrames{0};  // since the capture started
    RunningPipeline pipeline;
    QString videoName;  // empty: the default device
    QString videoLine;
    QString audioName;
    QString audioLine;
    // The chosen device stopped delivering; the built-in source stands in until it is chosen again.
    bool videoLost = false;
    bool audioLost = false;
    bool quiet = false;            // page values being cleared: no restart for each
    // Captured by the error handler of each build and compared in fallBack.
    std::uint64_t generation = 0;  // counts the captures built, so late news of an old one is dropped
    // Reset by every build so that only the first device error of that capture schedules a
    // fallBack.
    std::atomic<bool> lossReported{false};
    // Lets work handed to the user-interface thread find out that the source is gone.
    std::shared_ptr<char> alive = std::make_shared<char>();
    FormatSide formats;  // the input formats of the current devices
    QString trackName;
    CaptureOptions runningOptions;  // what the running capture was built with
    AudioChannelMap channelMap;      // kPropAudioChannels, kept across restarts

    std::atomic<int> state{kStateClosed};
    std::atomic<bool> firstBuffer{false};
    // Cleared by stop, so errors raised while a pipeline shuts down are ignored.
    std::atomic<bool> startDone{false};  // start() returned; later errors are reported as events
};

// Builds both branches into a new pipeline, applies the device pages, installs the bus handlers,
// then moves it into place and starts it; any failure throws Error and leaves the source closed.
void LiveSource::Impl::build() {
    const CatalogDevice& vDevice = videoDevice();
    const CatalogDevice& aDevice = audioDevice();
    const std::vector<VideoFormat> vFormats = videoFormats();
    const std::vector<AudioFormat> aFormats = audioFormats();
    // Checked before anything is built, so a device with no usable format fails without a
    // pipeline.
    if (vFormats.empty() || aFormats.empty())
        throw Error(QStringLiteral("The device \"%1\" offers no format the program can use.")
                        .arg(vFormats.empty() ? vDevice.name : aDevice.name));
    const VideoFormat vFormat = formats.video();
    const AudioFormat aFormat = formats.audio();

    const CaptureOptions options = captureOptions();
    // Kept so propertyChanged can tell whether a changed VANC setting needs a rebuild.
    runningOptions = options;

    RunningPipeline built("live-source");
    GstBin* bin = built.bin();

    GstAppSinkCallbacks videoCallbacks{};
    videoCallbacks.new_sample = &Impl::onVideoSample;
    GstElement* videoSink = makeElement("appsink", "video_out");
    gst_bin_add(bin, videoSink);
    // The hub copies each sample out at once; the appsink itself never holds or waits for frames.
    g_object_set(videoSink, "sync", FALSE, "enable-last-sample", FALSE, "max-buffers", 1u, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &videoCallbacks, this, nullptr);
    // A failed link means the capture branch cannot produce what the appsink accepts for the
    // chosen format.
    if (!gst_element_link(addVideoCapture(bin, vDevice, lineOf(vDevice, videoLine), vFormat, options),
                          videoSink))
        throw Error(QStringLiteral("The device \"%1\" cannot deliver %2.").arg(vDevice.name, vFormat.name));

    GstAppSinkCallbacks audioCallbacks{};
    audioCallbacks.new_sample = &Impl::onAudioSample;
    GstElement* level = makeElement("level");
    gst_bin_add(bin, level);
    g_object_set(level, "interval", kLevelInterval, "post-messages", TRUE, nullptr);
    GstElement* audioSink = makeElement("appsink", "audio_out");
    gst_bin_add(bin, audioSink);
    g_object_set(audioSink, "sync", FALSE, "enable-last-sample", FALSE, "max-buffers", 1u, nullptr);
    gst_app_sink_set_callbacks(GST_APP_SINK(audioSink), &audioCallbacks, this, nullptr);
    GstElement* audioCapture = addAudioCapture(bin, aDevice, lineOf(aDevice, audioLine), aFormat);
    {
        // The pad reference is only needed while channelMap is attached to the audio branch's
        // output, so the block releases it at once.
        PadPtr captured(gst_element_get_static_pad(audioCapture, "src"));
        channelMap.attach(captured.get());
    }
    if (!gst_element_link(audioCapture, level) ||
        !gst_element_link(level, audioSink))
        throw Error(QStringLiteral("The device \"%1\" cannot deliver %2.").arg(aDevice.name, aFormat.name));

    // Applied after both branches exist and before PLAYING, so the device elements open with the
    // page values.
    applyDevicePage(*self, bin, QString::fromLatin1(kDeviceVideo), kVideoDeviceElement);
    applyDevicePage(*self, bin, QString::fromLatin1(kDeviceAudio), kAudioDeviceElement);

    // Pre-incremented, so the first build is generation 1 and each later build gets a new number.
    const std::uint64_t builtGeneration = ++generation;
    lossReported = false;
    RunningPipeline::Handlers handlers;
    // Called on a streaming thread.
    handlers.errorFrom = [this, builtGeneration, videoReal = !vDevice.builtIn(),
                          audioReal = !aDevice.builtIn()](GstObject* origin, const QString& text, bool) {
        // After a successful start an error stops the capture (during start, start() reports it).
        if (!startDone) return false;
        // Built-in devices are never treated as lost; an error from anywhere else closes the
        // source through failed.
        const bool video = videoReal && cameFrom(origin, kVideoDeviceElement);
        const bool audio = audioReal && cameFrom(origin, kAudioDeviceElement);
        if (!video && !audio) {
            failed(QStringLiteral("The live source stopped: %1").arg(text));
            return true;
        }
        // A lost device posts several errors; the first one decides. The capture is rebuilt on the
        // user-interface thread, which stops this pipeline first.
        if (!lossReported.exchange(true))
            postToUiThread([this, alive = std::weak_ptr<char>(this->alive), builtGeneration, video, audio, text] {
                // The weak pointer check comes first so a destroyed source is never touched;
                // fallBack then checks the generation.
                if (alive.lock()) fallBack(builtGeneration, video, audio, text);
            });
        return false;
    };
    // All audio levels go to track 0, the single track reset below.
    handlers.level = [this](const double* peaks, int channels) { hub->levels()->update(0, peaks, channels); };
    built.watch(std::move(handlers));
    firstBuffer = false;
    videoFrames = 0;
    delay.restart();
    trackName = aDevice.name;
    hub->levels()->reset(1);
    // The state is running before PLAYING is requested, so the stop() on a failed start below sets
    // it back to closed.
    state = kStateRunning;
    pipeline = std::move(built);

    GstStateChangeReturn change = pipeline.setState(GST_STATE_PLAYING);
    if (change == GST_STATE_CHANGE_ASYNC)
        change = gst_element_get_state(pipeline.get(), nullptr, nullptr, kStartWait);
    const QString error = pipeline.firstError();
    // A card without a signal stays waiting (ASYNC) without error: that is a running source.
    if (change == GST_STATE_CHANGE_FAILURE || !error.isEmpty()) {
        // Stopped before throwing, so a failed start leaves no pipeline running.
        stop();
        throw Error(
            QStringLiteral("The live source could not start on \"%1\": %2")
                .arg(vDevice.name, error.isEmpty() ? QStringLiteral("the device did not start.") : error));
    }

    ClockPtr clock(gst_element_get_clock(pipeline.get()));
    // The hub gets the larger latency of the two branches along with the pipeline clock and base
    // time.
    const GstClockTime latency = std::max(upstreamLatency(videoSink), upstreamLatency(audioSink));
    StreamLayout layout;
    layout.video = true;
    layout.audio = true;
    layout.audioChannels = aFormat.channels;
    layout.interlaced = vFormat.interlaced;
    hub->producerStarted(clock.get(), gst_element_get_base_time(pipeline.get()), latency, layout);
    // Set last: until here errors are left to this start, through firstError, and not raised as
    // events.
    startDone = true;
}

// Also called when nothing runs, as start and the destructor do; clearing startDone first makes
// errors from the stopping pipeline be ignored.
void LiveSource::Impl::stop() {
    startDone = false;
    hub->producerStopped();
    pipeline.stop();
    hub->levels()->reset(0);
    state = kStateClosed;
}

// A closed source only keeps the change for its next start; if the rebuild throws, the source
// stays closed.
void LiveSource::Impl::restartIfRunning() {
    if (state != kStateRunning) return;
    stop();
    build();
}

void LiveSource::Impl::fallBack(std::uint64_t builtGeneration, bool video, bool audio, const QString& reason) {
    // A restart, a new choice or a close came first: that capture is gone already.
    if (builtGeneration != generation || state != kStateRunning) return;
    QStringList lost;
    if (video)
        lost << QStringLiteral("The video device \"%1\" stopped working (%2). The live picture shows the test "
                               "pattern until the device is chosen again.")
                    .arg(videoDevice().name, reason);
    if (audio)
        lost << QStringLiteral("The audio device \"%1\" stopped working (%2). The live sound is the test tone "
                               "until the device is chosen again.")
                    .arg(audioDevice().name, reason);
    // OR keeps a loss from an earlier fallBack, e.g. video lost earlier and audio now.
    videoLost = videoLost || video;
    audioLost = audioLost || audio;
    stop();
    try {
        build();
    } catch (const Error& error) {
        lost << QStringLiteral("The live source could not go on: %1").arg(error.message());
        self->raiseEvent(QString::fromLatin1(kEventDeviceLost), lost.join(QLatin1Char('\n')));
        self->raiseEvent(QString::fromLatin1(kEventError), error.message());
        return;
    }
    self->raiseEvent(QString::fromLatin1(kEventDeviceLost), lost.join(QLatin1Char('\n')));
}

void LiveSource::Impl::forgetDevicePage(const QString& type) {
    const QString prefix = devicePagePrefix(type);
    // quiet stops propertyChanged from restarting the capture for each cleared value; only
    // non-empty values are cleared.
    quiet = true;
    for (const QString& name : self->propertyNames())
        if (name.startsWith(prefix) && !self->property(name).isEmpty()) self->setProperty(name, QString());
    quiet = false;
}

void LiveSource::Impl::failed(const QString& reason) {
    // exchange makes only the first call on a running source act; the pipeline itself is stopped
    // later by start, close or the destructor.
    if (state.exchange(kStateClosed) != kStateRunning) return;
    hub->producerStopped();
    hub->levels()->reset(0);
    self->raiseEvent(QString::fromLatin1(kEventError), reason);
}

// Runs on a streaming thread; every video sample is counted and passed on, and the first one after
// a build raises the started event.
GstFlowReturn LiveSource::Impl::onVideoSample(GstAppSink* sink, gpointer data) {
    auto* d = static_cast<Impl*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (!sample) return GST_FLOW_OK;
    d->videoFrames.fetch_add(1);
    d->delay.deliver(MediaKind::Video, sample.get());
    if (!d->firstBuffer.exchange(true)) d->self->raiseEvent(QString::fromLatin1(kEventStarted));
    return GST_FLOW_OK;
}

GstFlowReturn LiveSource::Impl::onAudioSample(GstAppSink* sink, gpointer data) {
    auto* d = static_cast<Impl*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (sample) d->delay.deliver(MediaKind::Audio, sample.get());
    return GST_FLOW_OK;
}

bool removeLeftDelayBufferFile(const QString& path) { return removeLeftRingFile(path); }

// Touching the catalog makes it exist from construction on.
LiveSource::LiveSource() : d_(std::make_unique<Impl>(this)) {
    initialize();
    DeviceCatalog::instance();
}

LiveSource::~LiveSource() { d_->stop(); }

// Only a null source is accepted; a running source is left as it is.
void LiveSource::start(Object* source) {
    if (source != nullptr)
        throw Error("The live source captures from its device and takes no source object.");
    if (d_->state == kStateRunning) return;
    d_->stop();
    d_->build();
}

void LiveSource::close() {
    // A pipeline still held after failed closed the source also counts, so closing after a failure
    // still raises the closed event.
    const bool wasRunning = d_->state == kStateRunning || d_->pipeline;
    d_->stop();
    if (wasRunning) raiseEvent(QString::fromLatin1(kEventClosed));
}

int LiveSource::state() const { return d_->state; }

bool LiveSource::propertyChanged(const QString& name, const QString& value) {
    if (name == QLatin1String(kPropAudioChannels)) {
        try {
            // A channel text that channelMap rejects is refused by returning false.
            d_->channelMap.setText(value);
        } catch (const Error&) {
            return false;
        }
        return true;
    }
    if (name.startsWith(QLatin1String(kPropDelayPrefix))) return d_->delay.apply(name, value);
    // A device page value: the element takes it when it opens.
    if (name.startsWith(devicePagePrefix(QString::fromLatin1(kDeviceVideo))) ||
        name.startsWith(devicePagePrefix(QString::fromLatin1(kDeviceAudio)))) {
        // While forgetDevicePage clears values no restart happens.
        if (!d_->quiet) d_->restartIfRunning();
        return true;
    }
    // Only a card that captures ancillary data acts on these, and only when it opens.
    if (!name.startsWith(QLatin1String("device::")) || d_->state != kStateRunning) return true;
    // Only this backend reads the capture options, so other devices are not restarted.
    if (d_->videoDevice().backend != DeviceBackend::Decklink) return true;
    const CaptureOptions wanted = d_->captureOptions();
    const CaptureOptions& running = d_->runningOptions;
    // Restarts only when the derived options change; e.g. turning captions on while the VANC
    // switch is off gives the same options and no restart.
    if (wanted.captureCaptions != running.captureCaptions ||
        wanted.captureAncillary != running.captureAncillary || wanted.tenBit != running.tenBit)
        d_->restartIfRunning();
    return true;
}

std::optional<QString> LiveSource::computedProperty(const QString& name) const {
    if (name == QLatin1String(kPropStatVideoFrames)) return QString::number(d_->videoFrames.load());
    if (name.startsWith(QLatin1String(kPropDelayPrefix)) || name == QLatin1String(kPropStatDelayPictures) ||
        name == QLatin1String(kPropStatDelayDropped) || name == QLatin1String(kPropStatDelayFileError))
        return d_->delay.reading(name);
    return std::nullopt;
}

std::shared_ptr<ProducerHub> LiveSource::producerHub() const { return d_->hub; }

int LiveSource::deviceCount(const QString& type) const {
    DeviceCatalog& catalog = DeviceCatalog::instance();
    if (type == kDeviceVideo) return static_cast<int>(catalog.videoDevices().size());
    if (type == kDeviceAudio) return static_cast<int>(catalog.audioDevices().size());
    if (type == kDeviceVideoLine) return static_cast<int>(d_->videoDevice().lines.size());
    if (type == kDeviceAudioLine) return static_cast<int>(d_->audioDevice().lines.size());
    return 0;
}

DeviceEntry LiveSource::deviceAt(const QString& type, int index) const {
    if (index < 0 || index >= deviceCount(type))
        throw Error(QStringLiteral("There is no entry %1 in the \"%2\" list.").arg(index).arg(type));
    DeviceCatalog& catalog = DeviceCatalog::instance();
    const auto i = static_cast<std::size_t>(index);
    if (type == kDeviceVideo) return {catalog.videoDevices()[i].name, catalog.videoDevices()[i].description, {}};
    if (type == kDeviceAudio) return {catalog.audioDevices()[i].name, catalog.audioDevices()[i].description, {}};
    const CatalogDevice& device = type == kDeviceVideoLine ? d_->videoDevice() : d_->audioDevice();
    // Index is checked against the current device's line count above.
    return {device.lines[index], QStringLiteral("Input line of %1").arg(device.name), {}};
}

// Choosing a device clears its line and, for a different device, its page values, then rebuilds a
// running capture; if the rebuild fails the previous choice is restored and rebuilt, and the error
// is rethrown.
void LiveSource::selectDevice(const QString& type, const QString& name) {
    DeviceCatalog& catalog = DeviceCatalog::instance();
    if (type == kDeviceVideo || type == kDeviceAudio) {
        const bool video = type == kDeviceVideo;
        auto find = [&] { return video ? catalog.findVideo(name) : catalog.findAudio(name); };
        bool& lost = video ? d_->videoLost : d_->audioLost;
        QString& chosen = video ? d_->videoName : d_->audioName;
        // A device plugged in since the list was made, or one that went away and may be back (perhaps
        // under another path): the machine is asked again.
        if (find() == nullptr || (lost && chosen == name)) catalog.refresh();
        if (find() == nullptr)
            throw Error(
                QStringLiteral("There is no %1 device named \"%2\".").arg(video ? "video" : "audio", name));
        const QString before = chosen;
        const bool wasLost = lost;
        // The device the page values were set for (a lost one keeps its name while the built-in
        // source stands in).
        const QString inUse = lost && !chosen.isEmpty() ? chosen
                              : video                   ? d_->videoDevice().name
                                                        : d_->audioDevice().name;
        QString& line = video ? d_->videoLine : d_->audioLine;
        const QString lineBefore = line;
        // Choosing the device already in use keeps its page values.
        if (inUse != name) d_->forgetDevicePage(type);
        chosen = name;
        lost = false;
        // The new device starts on its first line, through lineOf.
        line.clear();
        // A device that cannot start leaves the capture on the one it had, not stopped.
        const bool wasRunning = d_->state == kStateRunning;
        try {
            d_->restartIfRunning();
        } catch (const Error&) {
            chosen = before;
            lost = wasLost;
            line = lineBefore;
            // A rebuild that failed after stop left the source closed, so the previous devices are
            // started again.
            if (wasRunning && d_->state != kStateRunning) {
                try {
                    d_->build();
                } catch (const Error&) {
                    // Neither starts: the source stays closed and the caller hears of the new one.
                }
            }
            throw;
        }
        return;
    } else if (type == kDeviceVideoLine || type == kDeviceAudioLine) {
        const bool video = type == kDeviceVideoLine;
        const CatalogDevice& device = video ? d_->videoDevice() : d_->audioDevice();
        if (!device.lines.contains(name))
            throw Error(
                QStringLiteral("The device \"%1\" has no input line named \"%2\".").arg(device.name, name));
        (video ? d_->videoLine : d_->audioLine) = name;
    } else {
        throw Error(QStringLiteral("\"%1\" is not a kind of device.").arg(type));
    }
    d_->restartIfRunning();
}

DeviceEntry LiveSource::currentDevice(const QString& type) const {
    if (type == kDeviceVideo) return {d_->videoDevice().name, d_->videoDevice().description, {}};
    if (type == kDeviceAudio) return {d_->audioDevice().name, d_->audioDevice().description, {}};
    if (type == kDeviceVideoLine) return {Impl::lineOf(d_->videoDevice(), d_->videoLine), {}, {}};
    if (type == kDeviceAudioLine) return {Impl::lineOf(d_->audioDevice(), d_->audioLine), {}, {}};
    return {};
}

// The device page lists the settable properties of the current device's element; the stream page
// shows the caps of the chosen format as read-only rows.
std::shared_ptr<Attributes> LiveSource::propertyPage(const QString& type, const QString& page) {
    const bool video = type == kDeviceVideo;
    if (!video && type != kDeviceAudio) throw Error(QStringLiteral("\"%1\" has no property pages.").arg(type));
    const CatalogDevice& device = video ? d_->videoDevice() : d_->audioDevice();
    if (page == kPageDevice)
        return std::make_shared<DevicePropertyPage>(*this, type, devicePageProperties(device.factory));
    if (page != kPageStream) throw Error(QStringLiteral("There is no \"%1\" property page.").arg(page));
    const QString help = QStringLiteral("What the format \"%1\" asks of the device \"%2\".");
    std::vector<StreamPropertyPage::Row> rows;
    auto row = [&](const char* name, const char* kind, const QString& value, const QString& format) {
        rows.push_back({QString::fromLatin1(name), QString::fromLatin1(kind), value, help.arg(format, device.name)});
    };
    if (video) {
        const VideoFormat format = d_->formats.video();
        row("media", "string", QStringLiteral("video/x-raw"), format.name);
        row("width", "int", QString::number(format.width), format.name);
        row("height", "int", QString::number(format.height), format.name);
        row("framerate", "string", QStringLiteral("%1/%2").arg(format.rateNumerator).arg(format.rateDenominator),
            format.name);
        row("interlace-mode", "string",
            format.interlaced ? QStringLiteral("interleaved") : QStringLiteral("progressive"), format.name);
        row("pixel-aspect-ratio", "string",
            QStringLiteral("%1/%2").arg(format.pixelAspectNumerator).arg(format.pixelAspectDenominator),
            format.name);
    } else {
        const AudioFormat format = d_->formats.audio();
        row("media", "string", QStringLiteral("audio/x-raw"), format.name);
        // 32-bit formats give S32LE and every other bit depth S16LE.
        row("format", "string", format.bits == 32 ? QStringLiteral("S32LE") : QStringLiteral("S16LE"),
            format.name);
        row("rate", "int", QString::number(format.rate), format.name);
        row("channels", "int", QString::number(format.channels), format.name);
        row("layout", "string", QStringLiteral("interleaved"), format.name);
    }
    return std::make_shared<StreamPropertyPage>(std::move(rows));
}

int LiveSource::videoFormatCount(int side) const { return d_->formats.videoCount(side); }

VideoFormat LiveSource::videoFormatAt(int side, int index) const { return d_->formats.videoAt(side, index); }

VideoFormat LiveSource::currentVideoFormat(int side, int* index) const {
    return d_->formats.currentVideo(side, index);
}

void LiveSource::setVideoFormat(int side, const VideoFormat& format) {
    // The new format takes effect through a rebuild if the capture runs.
    d_->formats.setVideo(side, format);
    d_->restartIfRunning();
}

int LiveSource::audioFormatCount(int side) const { return d_->formats.audioCount(side); }

AudioFormat LiveSource::audioFormatAt(int side, int index) const { return d_->formats.audioAt(side, index); }

AudioFormat LiveSource::currentAudioFormat(int side, int* index) const {
    return d_->formats.currentAudio(side, index);
}

void LiveSource::setAudioFormat(int side, const AudioFormat& format) {
    d_->formats.setAudio(side, format);
    d_->restartIfRunning();
}

int LiveSource::audioTrackCount() const { return d_->hub->levels()->trackCount(); }

AudioTrackLevel LiveSource::audioTrack(int index) const {
    const LevelStore& levels = *d_->hub->levels();
    const int count = levels.trackCount();
    if (count == 0) throw Error("The source has no audio track.");
    if (index < 0 || index >= count)
        throw Error(QStringLiteral("There is no audio track number %1.").arg(index));
    // The track is named after the audio device of the last build.
    return {d_->trackName, levels.trackLevel(index), levels.channelLevels(index)};
}

void LiveSource::save(const QString& path, const QString& options) {
    LiveSourceConfig::save(*this, path, options);
}

QStringList LiveSource::load(const QString& path) {
    QStringList devicesMissing;
    // The loader collects into devicesMissing the devices from the file that are not present.
    const QStringList skipped = LiveSourceConfig::load(*this, path, &devicesMissing);
    if (!devicesMissing.isEmpty()) {
        // Told as a device unplugged while in use is: the operator learns which device is not there
        // and what the live source shows instead.
        devicesMissing << QStringLiteral(
                              "The live source uses \"%1\" and \"%2\" until the device is chosen again.")
                              .arg(currentDevice(QString::fromLatin1(kDeviceVideo)).name,
                                   currentDevice(QString::fromLatin1(kDeviceAudio)).name);
        raiseEvent(QString::fromLatin1(kEventDeviceLost), devicesMissing.join(QLatin1Char('\n')));
    }
    return skipped;
}

}  // namespace engine
