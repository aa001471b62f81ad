#include "engine/consumers/renderer.h"

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <vector>

#include "engine/consumers/audio_output.h"
#include "engine/consumers/pipeline_consumer.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/core/format_caps.h"
#include "engine/core/format_list.h"
#include "engine/core/format_side.h"
#include "engine/core/gst_handles.h"
#include "engine/core/text.h"
#include "engine/sources/device_catalog.h"

namespace engine {

namespace {

enum class OutputKind { Decklink, Screen, Null };

struct OutputDevice {
    QString name;
    QString description;
    OutputKind kind = OutputKind::Null;
    int deviceNumber = 0;  // Decklink
    bool audio = true;     // whether the output takes sound
    std::vector<int> videoCodes;
    std::vector<int> audioCodes;
};

bool elementExists(const char* factory) {
    GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
    return static_cast<bool>(found);
}

OutputDevice nullOutput(const QString& name) {
    OutputDevice device;
    device.name = name;
    device.description = QStringLiteral("Takes the picture and sound at the output's pace and drops them");
    device.kind = OutputKind::Null;
    device.videoCodes = format_list::codesOf(videoFormatTable());
    device.audioCodes = format_list::codesOf(audioFormatTable());
    return device;
}

// Decklink outputs as the card's device provider reports them; none without a card or its driver.
std::vector<OutputDevice> decklinkOutputs() {
    std::vector<OutputDevice> outputs;
    if (!elementExists("decklinkvideosink")) return outputs;
    GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Video/Sink", nullptr);
    ObjectListPtr devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList* item = devices.get(); item != nullptr; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        ElementPtr element = adopt(gst_device_create_element(device, nullptr));
        GstElementFactory* factory = element ? gst_element_get_factory(element.get()) : nullptr;
        if (factory == nullptr ||
            QLatin1String(GST_OBJECT_NAME(factory)) != QLatin1String("decklinkvideosink"))
            continue;
        OutputDevice output;
        GCharPtr displayName(gst_device_get_display_name(device));
        output.name = utf8(displayName.get()).trimmed();
        output.kind = OutputKind::Decklink;
        g_object_get(element.get(), "device-number", &output.deviceNumber, nullptr);
        output.description = QStringLiteral("Decklink output %1").arg(output.deviceNumber);
        if (output.name.isEmpty()) output.name = output.description;
        output.audio = elementExists("decklinkaudiosink");
        output.videoCodes = DeviceCatalog::decklinkVideoCodes();
        output.audioCodes = DeviceCatalog::decklinkAudioCodes();
        outputs.push_back(std::move(output));
    }
    return outputs;
}

QStringList namesFromEnvironment(const char* variable) {
    return QString::fromLocal8Bit(qgetenv(variable)).split(QChar(','), Qt::SkipEmptyParts);
}

std::vector<OutputDevice> listOutputs() {
    std::vector<OutputDevice> outputs;
    if (qEnvironmentVariableIsSet(kEnvRenderers)) {
        for (const QString& name : namesFromEnvironment(kEnvRenderers))
            outputs.push_back(nullOutput(name.trimmed()));
    } else {
        outputs = decklinkOutputs();
        OutputDevice screen;
        screen.name = QString::fromLatin1(kRendererScreen);
        screen.description = QStringLiteral("A window on the screen, with sound on the machine's output");
        screen.kind = OutputKind::Screen;
        screen.videoCodes = format_list::codesOf(videoFormatTable());
        screen.audioCodes = format_list::codesOf(audioFormatTable());
        outputs.push_back(std::move(screen));
        outputs.push_back(nullOutput(QString::fromLatin1(kRendererNull)));
    }
    for (const QString& name : namesFromEnvironment(kEnvExtraRenderers))
        outputs.push_back(nullOutput(name.trimmed()));
    // Names select devices, so each must be unique.
    QSet<QString> seen;
    for (OutputDevice& output : outputs) {
        QString name = output.name;
        for (int n = 2; seen.contains(name); ++n) name = QStringLiteral("%1 #%2").arg(output.name).arg(n);
        output.name = name;
        seen.insert(name);
    }
    return outputs;
}

// A window sink that can open a window here, or nullptr. autovideosink is not used: on a machine
// without a display it goes on to sinks that crash the process (DirectFB) instead of failing.
const char* screenSink() {
    for (const char* factory : {"xvimagesink", "ximagesink", "waylandsink"}) {
        if (!elementExists(factory)) continue;
        ElementPtr sink = adopt(gst_element_factory_make(factory, nullptr));
        if (!sink) continue;
        const bool opens = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        if (opens) return factory;
    }
    return nullptr;
}

QString capsText(const CapsPtr& caps) {
    GCharPtr text(gst_caps_to_string(caps.get()));
    return utf8(text.get());
}

QString videoCapsText(const VideoFormat& format, OutputKind kind) {
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                                     format.height, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                                     format.rateDenominator, "pixel-aspect-ratio", GST_TYPE_FRACTION,
                                     format.pixelAspectNumerator, format.pixelAspectDenominator, nullptr));
    if (kind == OutputKind::Decklink) {
        // What the card's output takes in 8-bit mode; interlaced modes carry both fields in one frame.
        gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, "UYVY", nullptr);
        if (format.interlaced)
            gst_caps_set_simple(caps.get(), "interlace-mode", G_TYPE_STRING, "interleaved", nullptr);
    }
    return capsText(caps);
}

}  // namespace

struct Renderer::Impl {
    explicit Impl(Renderer* owner)
        : self(owner),
          formats(kSideOutput, {[this] { return videoFormats(); }, [this] { return audioFormats(); }},
                  {QStringLiteral("The output device has no input formats."),
                   [this](const QString& kind, const QString& format) {
                       const OutputDevice* d = device();
                       return QStringLiteral("The output \"%1\" cannot send the %2 format %3.")
                           .arg(d != nullptr ? d->name : QString(), kind, format);
                   }}) {}

    const OutputDevice* device() const {
        return current >= 0 && current < static_cast<int>(devices.size())
                   ? &devices[static_cast<std::size_t>(current)]
                   : nullptr;
    }
    std::vector<VideoFormat> videoFormats() const {
        const OutputDevice* d = device();
        return d != nullptr ? format_list::withCodes(videoFormatTable(), d->videoCodes)
                            : std::vector<VideoFormat>{};
    }
    std::vector<AudioFormat> audioFormats() const {
        const OutputDevice* d = device();
        return d != nullptr ? format_list::withCodes(audioFormatTable(), d->audioCodes)
                            : std::vector<AudioFormat>{};
    }

    void startOn(Object* source);
    void restartIfRunning();
    void forward(const QString& event, const QString& detail);

    Renderer* const self;
    std::vector<OutputDevice> devices;
    int current = 0;
    FormatSide formats;  // the output formats of the current device
    // The output of the current (or last) run; kept after close so its readings stay readable.
    std::unique_ptr<PipelineConsumer> output;
    Object* source = nullptr;  // while running
};

void Renderer::Impl::startOn(Object* producer) {
    const OutputDevice* d = device();
    if (d == nullptr) throw Error("There is no output device to send the picture to.");
    if (producer == nullptr) throw Error(QStringLiteral("The output \"%1\" needs a source.").arg(d->name));
    const std::vector<VideoFormat> vFormats = videoFormats();
    const std::vector<AudioFormat> aFormats = audioFormats();
    if (vFormats.empty())
        throw Error(QStringLiteral("The output \"%1\" offers no video format.").arg(d->name));

    const VideoFormat vFormat = formats.video();
    const QString sync = isTrue(self->property(kPropRateControl)) ? "true" : "false";
    const QString scale = QStringLiteral("videoconvert ! videoscale add-borders=true ! videorate ! %1 ! ")
                              .arg(videoCapsText(vFormat, d->kind));
    QString videoChain;
    QString audioChain;
    const QString audioCaps = aFormats.empty() ? QString()
                                               : QStringLiteral("audioconvert ! audioresample ! %1 ! ")
                                                     .arg(capsText(audioCapsOf(formats.audio())));
    switch (d->kind) {
        case OutputKind::Decklink: {
            const char* mode = DeviceCatalog::decklinkMode(vFormat.code);
            videoChain = scale + QStringLiteral("decklinkvideosink device-number=%1 mode=%2 sync=%3")
                                     .arg(d->deviceNumber)
                                     .arg(QLatin1String(mode), sync);
            if (d->audio && !audioCaps.isEmpty())
                audioChain = audioCaps + QStringLiteral("decklinkaudiosink device-number=%1 sync=%2")
                                             .arg(d->deviceNumber)
                                             .arg(sync);
            break;
        }
        case OutputKind::Screen: {
            const char* window = screenSink();
            if (window == nullptr)
                throw Error(
                    QStringLiteral("The output \"%1\" finds no screen to open its window on.").arg(d->name));
            videoChain = scale + QStringLiteral("videoconvert ! %1 sync=%2").arg(QLatin1String(window), sync);
            const char* speakers = systemAudioSink();
            if (!audioCaps.isEmpty())
                audioChain =
                    audioCaps + QStringLiteral("%1 sync=%2")
                                    .arg(QLatin1String(speakers != nullptr ? speakers : "fakesink"), sync);
            break;
        }
        case OutputKind::Null:
            videoChain = scale + QStringLiteral("fakesink sync=%1").arg(sync);
            if (!audioCaps.isEmpty()) audioChain = audioCaps + QStringLiteral("fakesink sync=%1").arg(sync);
            break;
    }

    if (output) output->close();
    source = nullptr;
    try {
        output = std::make_unique<PipelineConsumer>(videoChain, audioChain);
    } catch (const Error& error) {
        throw Error(QStringLiteral("The output \"%1\" cannot be made: %2").arg(d->name, error.message()));
    }
    // The output's events are this renderer's.
    struct Forward : EventSink {
        explicit Forward(Impl* impl) : impl(impl) {}
        void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
            impl->forward(event, detail);
        }
        Impl* impl;
    };
    output->addEventSink(std::make_shared<Forward>(this), 0);
    try {
        output->start(producer);
    } catch (const Error& error) {
        throw Error(QStringLiteral("The output \"%1\" could not start: %2").arg(d->name, error.message()));
    }
    source = producer;
}

void Renderer::Impl::restartIfRunning() {
    if (source != nullptr && output && output->state() == kStateRunning) startOn(source);
}

void Renderer::Impl::forward(const QString& event, const QString& detail) { self->raiseEvent(event, detail); }

Renderer::Renderer() : d_(std::make_unique<Impl>(this)) {
    initialize();
    d_->devices = listOutputs();
    setProperty(kPropRateControl, "true");
}

Renderer::~Renderer() { d_->output.reset(); }

void Renderer::start(Object* source) { d_->startOn(source); }

void Renderer::close() {
    d_->source = nullptr;
    if (d_->output) d_->output->close();
}

int Renderer::state() const { return d_->output ? d_->output->state() : kStateClosed; }

int Renderer::deviceCount(const QString& type) const {
    return type == kDeviceRenderer ? static_cast<int>(d_->devices.size()) : 0;
}

DeviceEntry Renderer::deviceAt(const QString& type, int index) const {
    if (index < 0 || index >= deviceCount(type))
        throw Error(QStringLiteral("There is no entry %1 in the \"%2\" list.").arg(index).arg(type));
    const OutputDevice& device = d_->devices[static_cast<std::size_t>(index)];
    return {device.name, device.description};
}

void Renderer::selectDevice(const QString& type, const QString& name) {
    if (type != kDeviceRenderer)
        throw Error(QStringLiteral("\"%1\" is not a kind of output device.").arg(type));
    const auto found = std::find_if(d_->devices.begin(), d_->devices.end(),
                                    [&](const OutputDevice& device) { return device.name == name; });
    if (found == d_->devices.end())
        throw Error(QStringLiteral("There is no output device named \"%1\".").arg(name));
    d_->current = static_cast<int>(found - d_->devices.begin());
    d_->restartIfRunning();
}

void Renderer::selectDevice(const QString& type, const QString& name, const QString& parameters) {
    if (!parameters.trimmed().isEmpty())
        throw Error(
            QStringLiteral("The output device \"%1\" takes no parameters (\"%2\").").arg(name, parameters));
    selectDevice(type, name);
}

DeviceEntry Renderer::currentDevice(const QString& type) const {
    const OutputDevice* device = type == kDeviceRenderer ? d_->device() : nullptr;
    return device != nullptr ? DeviceEntry{device->name, device->description} : DeviceEntry{};
}

int Renderer::videoFormatCount(int side) const { return d_->formats.videoCount(side); }

VideoFormat Renderer::videoFormatAt(int side, int index) const { return d_->formats.videoAt(side, index); }

VideoFormat Renderer::currentVideoFormat(int side, int* index) const {
    return d_->formats.currentVideo(side, index);
}

void Renderer::setVideoFormat(int side, const VideoFormat& format) {
    d_->formats.setVideo(side, format);
    d_->restartIfRunning();
}

int Renderer::audioFormatCount(int side) const { return d_->formats.audioCount(side); }

AudioFormat Renderer::audioFormatAt(int side, int index) const { return d_->formats.audioAt(side, index); }

AudioFormat Renderer::currentAudioFormat(int side, int* index) const {
    return d_->formats.currentAudio(side, index);
}

void Renderer::setAudioFormat(int side, const AudioFormat& format) {
    d_->formats.setAudio(side, format);
    d_->restartIfRunning();
}

bool Renderer::propertyChanged(const QString& name, const QString& value) {
    if (name != kPropRateControl) return true;
    if (value != "true" && value != "false" && value != "1" && value != "0") return false;
    d_->restartIfRunning();
    return true;
}

std::optional<QString> Renderer::computedProperty(const QString& name) const {
    if (name == kPropStatVideoFrames || name == kPropStatAudioBuffers)
        return d_->output ? d_->output->property(name) : QStringLiteral("0");
    return std::nullopt;
}

}  // namespace engine
