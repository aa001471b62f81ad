/*
 * Shows a producer's picture and plays its sound through a ConsumerCore whose build callback makes
 * the pipeline. Video passes through convert, deinterlace, scale, convert and a capsfilter sized
 * to the canvas, then into an appsink. The appsink's callback maps each frame into a QImage handed
 * to the shared PreviewCanvas, which the embedded and full-screen widgets paint. Audio is
 * converted, cut down to two channels when there are more, resampled and sent to the system sink
 * or a fakesink. Caption displays are subscribed to the caption feed of the hub being shown, and
 * moved over when start() is given a hub with a different feed. Property changes either reapply
 * the level overlay or rebuild the pipeline.
 */
#include "engine/consumers/preview.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "engine/consumers/audio_output.h"
#include "engine/captions/cea608_feed.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/core/channel_matrix.h"
#include "engine/core/consumer_core.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/gst_handles.h"
#include "engine/consumers/preview_canvas.h"
#include "engine/consumers/preview_widget.h"

namespace engine {

namespace {

// A frame mapped for painting; QImage releases it when its last copy goes.
struct MappedFrame {
    // Holding the sample keeps the buffer alive while its frame is mapped for the QImage.
    SamplePtr sample;
    GstVideoFrame frame{};
};

// Cleanup function for the QImage: unmaps the frame, then frees the sample with the MappedFrame.
void releaseFrame(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

// Message template handed to linkChain for every chain this preview links.
constexpr char kLinkRefusal[] = "The preview cannot show this source: %1 does not fit %2.";

}  // namespace

struct Preview::Impl {
    explicit Impl(Preview* owner);

    void build(GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout& layout);
    void applyTargetSize(QSize size);
    void applyOverlay();
    void rebuild();

    static GstFlowReturn onFrame(GstAppSink* sink, gpointer data);

    Preview* const self;
    // Shared with the widgets and with queued repaints, so it can outlive this Impl.
    std::shared_ptr<PreviewCanvas> canvas = std::make_shared<PreviewCanvas>();
    std::shared_ptr<ConsumerCore> core;
    // Audio off and video on, matching the defaults the constructor passes to setMedia.
    bool audio = false;
    bool video = true;
    // Elements of the current pipeline that follow the window; user-interface thread.
    ElementPtr sizeFilter;
    // Caption displays among the plug-ins, fed by the captions of the producer shown.
    std::vector<std::shared_ptr<ClosedCaptionDisplay>> captionDisplays;
    // The feed the displays are subscribed to; null until the first start().
    std::shared_ptr<Cea608Feed> captionFeed;
};

Preview::Impl::Impl(Preview* owner) : self(owner) {
    core = std::make_shared<ConsumerCore>(
        QStringLiteral("preview"),
        [this](GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout& layout) {
            build(bin, sources, layout);
        },
        [owner](const QString& event, const QString& detail) { owner->raiseEvent(event, detail); },
        ConsumerCore::Queues{.readsPictureLayout = true});  // converters, then a mapping by layout
    core->setPreview(true);
    core->setMedia(video, audio);
    // These callbacks point into this Impl and are cleared in Preview's destructor.
    canvas->onTargetSizeChanged = [this](QSize size) { applyTargetSize(size); };
    canvas->onEscape = [this] { self->setFullScreen(QString(), false, 0); };
}

void Preview::Impl::build(GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout& layout) {
    // Cleared on every build, so resizes do nothing while the pipeline has no video.
    sizeFilter.reset();
    if (sources.video != nullptr) {
        // Convert only what deinterlace and videoscale cannot take (10-bit capture); passthrough else.
        GstElement* in = addElement(bin, "videoconvert");
        GstElement* deinterlace = addElement(bin, "deinterlace");
        // "1" selects auto mode; any other value disables deinterlacing.
        gst_util_set_object_arg(G_OBJECT(deinterlace), "mode",
                                self->property(kPropDeinterlace) == "1" ? "auto" : "disabled");
        GstElement* scale = addElement(bin, "videoscale");
        // Borders are added unless maintain_ar is "none", so a 4:3 picture in a 16:9 window is
        // letterboxed.
        g_object_set(scale, "add-borders", self->property(kPropMaintainAr) != "none", nullptr);
        GstElement* out = addElement(bin, "videoconvert");
        GstElement* filter = addElement(bin, "capsfilter");
        GstElement* sink = addElement(bin, "appsink");
        // Only the newest frame: a late user interface drops frames rather than queueing them.
        g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
                     nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Impl::onFrame;
        // The user data is this Impl, with no destroy notify; onFrame runs on the appsink's
        // streaming thread.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        // Kept so that a later window resize changes the caps in place instead of rebuilding.
        sizeFilter = addRef(filter);
        // The caps are set before linking, so negotiation already uses the current window size.
        applyTargetSize(canvas->targetSize());
        linkChain({sources.video, in, deinterlace, scale, out, filter, sink},
                  QString::fromLatin1(kLinkRefusal));
    }
    if (sources.audio != nullptr) {
        GstElement* convert = addElement(bin, "audioconvert");
        // The first two channels to the speakers: capture cards carry the programme's left and
        // right there, and further channels are unpositioned.
        if (layout.audioChannels > 2) routeChannels(convert, layout.audioChannels, 2);
        GstElement* resample = addElement(bin, "audioresample");
        const char* output = systemAudioSink();
        GstElement* sink = addElement(bin, output != nullptr ? output : "fakesink");
        // Without a clock-synced device the fakesink would otherwise pace audio for nothing.
        if (output == nullptr) g_object_set(sink, "sync", FALSE, nullptr);
        linkChain({sources.audio, convert, resample, sink}, QString::fromLatin1(kLinkRefusal));
    }
}

void Preview::Impl::applyTargetSize(QSize size) {
    if (!sizeFilter) return;
    // BGRx matches the Format_RGB32 used in onFrame. Each side is clamped to at least 2, so a 0x0
    // request becomes 2x2. Square pixels let the scaler fill the window exactly.
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                     std::max(2, size.width()), "height", G_TYPE_INT,
                                     std::max(2, size.height()), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1,
                                     1, nullptr));
    g_object_set(sizeFilter.get(), "caps", caps.get(), nullptr);
}

// Rebuilds the whole overlay from the four properties. A position of "1.5" is clamped to 1.0,
// while an unparsable position or colour keeps the LevelOverlay default.
void Preview::Impl::applyOverlay() {
    LevelOverlay overlay;
    overlay.on = self->property(kPropOverlayRms) == "1";
    overlay.perChannel = self->property(kPropOverlayRmsChannels) == "1";
    bool ok = false;
    const double position = self->property(kPropOverlayRmsPosition).toDouble(&ok);
    if (ok) overlay.position = std::clamp(position, 0.0, 1.0);
    const QColor color = QColor::fromString(self->property(kPropOverlayRmsColor));
    if (color.isValid()) overlay.color = color;
    canvas->setLevelOverlay(overlay);
}

void Preview::Impl::rebuild() { core->rebuild(); }

// Returns GST_FLOW_OK even when a sample is missing or cannot be mapped, so one bad frame is
// skipped rather than stopping the pipeline; the unique_ptr then frees it.
GstFlowReturn Preview::Impl::onFrame(GstAppSink* sink, gpointer data) {
    auto* d = static_cast<Impl*>(data);
    auto mapped = std::make_unique<MappedFrame>();
    mapped->sample.reset(gst_app_sink_pull_sample(sink));
    if (!mapped->sample) return GST_FLOW_OK;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(mapped->sample.get());
    GstBuffer* buffer = gst_sample_get_buffer(mapped->sample.get());
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
        !gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ))
        return GST_FLOW_OK;
    // The image paints straight from the mapped buffer; no copy of the picture is made.
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0);
    QImage image(pixels, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), stride,
                 QImage::Format_RGB32, &releaseFrame, mapped.release());
    // Stores the frame and queues at most one repaint on the user-interface thread.
    d->canvas->setFrame(std::move(image));
    return GST_FLOW_OK;
}

Preview::Preview() : d_(std::make_unique<Impl>(this)) { initialize(); }

Preview::~Preview() {
    // The pipeline is closed first, since the appsink callback and the event callback both point
    // into this object.
    d_->core->forgetOwner();
    d_->core->close();
    if (d_->captionFeed)
        for (const auto& display : d_->captionDisplays) d_->captionFeed->unsubscribe(display.get());
    // The preview owns both widgets.
    delete d_->canvas->fullScreenWidget();
    delete d_->canvas->embeddedWidget();
    // The canvas is shared and may outlive this Impl, so its callbacks into it are cleared.
    d_->canvas->onTargetSizeChanged = nullptr;
    d_->canvas->onEscape = nullptr;
}

void Preview::setWindow(QWidget* host) {
    // The previous embedded widget is always deleted; deleting a null pointer does nothing.
    delete d_->canvas->embeddedWidget();
    if (host == nullptr) {
        d_->canvas->setEmbeddedWidget(nullptr);
        return;
    }
    auto* widget = new PreviewWidget(d_->canvas, host);
    widget->show();
    d_->canvas->setEmbeddedWidget(widget);
}

PreviewWidget* Preview::widget() const { return d_->canvas->embeddedWidget(); }

// The channel name is not used. Turning video off also blanks the canvas at once.
void Preview::enable(const QString&, bool audio, bool video) {
    d_->audio = audio;
    d_->video = video;
    if (!video) d_->canvas->clear();
    d_->core->setMedia(video, audio);
}

bool Preview::audioEnabled() const { return d_->audio; }

bool Preview::videoEnabled() const { return d_->video; }

void Preview::setFullScreen(const QString&, bool on, int screen) {
    // Leaving full screen when there is no full-screen widget does nothing.
    if (!on) {
        if (PreviewWidget* widget = d_->canvas->fullScreenWidget()) {
            d_->canvas->setFullScreenWidget(nullptr);
            widget->hide();
            widget->deleteLater();  // this may run inside the widget's own key handler
        }
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The index is checked before any widget is made, so a bad screen leaves the current state as
    // it was.
    if (screen < 0 || screen >= screens.size())
        throw Error(
            QStringLiteral("There is no screen number %1 to show the picture full screen.").arg(screen));
    PreviewWidget* widget = d_->canvas->fullScreenWidget();
    // An existing full-screen widget is reused, so a second call just moves it to the other
    // screen.
    if (widget == nullptr) widget = new PreviewWidget(d_->canvas, nullptr);
    widget->setGeometry(screens[screen]->geometry());
    widget->showFullScreen();
    widget->activateWindow();
    // Registering the widget makes the canvas report its size, which resizes the pipeline's
    // capsfilter.
    d_->canvas->setFullScreenWidget(widget);
}

bool Preview::isFullScreen() const { return d_->canvas->fullScreenWidget() != nullptr; }

void Preview::addPlugin(std::shared_ptr<PreviewPlugin> plugin, int) {
    // The flags are ignored. A display already in the list is not added twice, and it is
    // subscribed now only if a feed exists; otherwise start() subscribes it.
    if (auto display = std::dynamic_pointer_cast<ClosedCaptionDisplay>(plugin)) {
        if (std::find(d_->captionDisplays.begin(), d_->captionDisplays.end(), display) ==
            d_->captionDisplays.end())
            d_->captionDisplays.push_back(display);
        if (d_->captionFeed) d_->captionFeed->subscribe(display);
    }
    d_->canvas->addPlugin(std::move(plugin));
}

// A caption display is unsubscribed before it leaves the list. The result says whether the canvas
// held the plug-in.
bool Preview::removePlugin(const PreviewPlugin* plugin) {
    auto found = std::find_if(d_->captionDisplays.begin(), d_->captionDisplays.end(),
                              [plugin](const auto& display) { return display.get() == plugin; });
    if (found != d_->captionDisplays.end()) {
        if (d_->captionFeed) d_->captionFeed->unsubscribe(found->get());
        d_->captionDisplays.erase(found);
    }
    return d_->canvas->removePlugin(plugin);
}

void Preview::start(Object* source) {
    if (source == nullptr) throw Error("The preview needs a source to show.");
    std::shared_ptr<ProducerHub> hub = source->producerHub();
    if (!hub)
        throw Error(QStringLiteral("\"%1\" delivers no picture or sound to preview.").arg(source->name()));
    d_->canvas->setLevels(hub->levels());
    // Displays are moved only when the feed changes, so restarting on the same producer keeps
    // their subscriptions.
    if (d_->captionFeed != hub->captions()) {
        for (const auto& display : d_->captionDisplays) {
            if (d_->captionFeed) d_->captionFeed->unsubscribe(display.get());
            hub->captions()->subscribe(display);
        }
        d_->captionFeed = hub->captions();
    }
    d_->core->start(hub);
}

void Preview::close() {
    const bool wasRunning = d_->core->state() == kStateRunning;
    d_->core->close();
    // Blanked so the last frame does not stay on screen after closing.
    d_->canvas->clear();
    if (wasRunning) raiseEvent(QString::fromLatin1(kEventClosed));
}

int Preview::state() const { return d_->core->state(); }

bool Preview::audioOutputAvailable() { return systemAudioSink() != nullptr; }

bool Preview::propertyChanged(const QString& name, const QString&) {
    // Any name starting with "overlay_rms", including its ".ch", ".pos" and ".color" keys,
    // reapplies the whole overlay.
    if (name.startsWith(QLatin1String(kPropOverlayRms))) {
        d_->applyOverlay();
    } else if (name == kPropMaintainAr || name == kPropDeinterlace) {
        // These two are read only while the pipeline is built, so changing them takes a rebuild.
        // Every property is accepted.
        d_->rebuild();
    }
    return true;
}

std::optional<QString> Preview::computedProperty(const QString& name) const {
    if (name == kPropStatVideoFrames) return QString::number(d_->core->videoFrames());
    if (name == kPropStatAudioBuffers) return QString::number(d_->core->audioBuffers());
    return std::nullopt;
}

}  // namespace engine
