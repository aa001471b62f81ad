/*
 * Builds the list of output devices once and turns the current device, its formats and its
 * parameters into one of three output objects: a full-screen Preview, a StreamOutput for UDP or
 * SRT, or a PipelineConsumer built from GStreamer launch text. Impl holds the device list, the
 * chosen index, the parameters and the output. Every change of device, format or rate-control goes
 * through restartIfRunning, which rebuilds the output on the same source, but only while it runs.
 * The output's events are relayed as the renderer's own through an event sink.
 */
#include "engine/consumers/renderer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

#include "engine/consumers/pipeline_consumer.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/stream_output.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/core/format_caps.h"
#include "engine/core/format_list.h"
#include "engine/core/format_side.h"
#include "engine/core/freed_memory.h"
#include "engine/core/gst_handles.h"
#include "engine/core/text.h"
#include "engine/sources/device_catalog.h"

namespace engine {

namespace {

// The kind decides how startOn builds the output. Udp and Srt are the only kinds that accept
// parameters.
enum class OutputKind { Decklink, Screen, Null, Udp, Srt };

// One entry of the device list. Its name is the key selectDevice matches, so listOutputs makes
// every name unique.
struct OutputDevice {
    QString name;
    QString description;
    OutputKind kind = OutputKind::Null;
    QString defaultParameters;  // network outputs: address and port when none are given
    int deviceNumber = 0;       // Decklink
    int monitor = 0;            // Screen: its number among the system's screens
    // Only decklinkOutputs sets this to false, when the Decklink audio sink is missing. Every
    // other kind keeps true.
    bool audio = true;          // whether the output takes sound
    // Codes into the format tables that the device can send. format_list::withCodes turns them
    // into the device's format lists.
    std::vector<int> videoCodes;
    std::vector<int> audioCodes;
};

// Looks the factory up in the GStreamer registry without creating an element. The handle releases
// the reference it returns.
bool elementExists(const char* factory) {
    GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
    return static_cast<bool>(found);
}

OutputDevice nullOutput(const QString& name) {
    OutputDevice device;
    device.name = name;
    device.description = QStringLiteral("Takes the picture and sound at the output's pace and drops them");
    device.kind = OutputKind::Null;
    // A null output accepts every entry of both format tables.
    device.videoCodes = format_list::codesOf(videoFormatTable());
    device.audioCodes = format_list::codesOf(audioFormatTable());
    return device;
}

// One full-screen output per monitor: "Screen" on the primary one, "Screen 2", "Screen 3"... on the
// others, in the order the system lists them.
std::vector<OutputDevice> screenOutputs() {
    QList<QScreen*> screens;
    // Screens are only asked for when the application is a GUI one. Otherwise the list stays
    // empty.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        screens = QGuiApplication::screens();
        if (QScreen* primary = QGuiApplication::primaryScreen();
            primary != nullptr && screens.removeOne(primary))
            screens.prepend(primary);
    }
    std::vector<OutputDevice> outputs;
    // There is always at least one Screen entry, even with no GUI or no screens. It then describes
    // the main monitor and uses monitor number 0. Example: with three screens and the primary
    // listed second, the entries are Screen (the primary), Screen 2 and Screen 3.
    const int count = std::max<int>(1, static_cast<int>(screens.size()));
    for (int i = 0; i < count; ++i) {
        OutputDevice screen;
        screen.name = i == 0 ? QString::fromLatin1(kRendererScreen)
                             : QStringLiteral("%1 %2").arg(QLatin1String(kRendererScreen)).arg(i + 1);
        const QScreen* monitor = i < screens.size() ? screens[i] : nullptr;
        screen.description =
            monitor != nullptr
                ? QStringLiteral(
                      "Full screen on the monitor %1 (%2 x %3), with sound on the machine's output")
                      .arg(monitor->name())
                      .arg(monitor->geometry().width())
                      .arg(monitor->geometry().height())
                : QStringLiteral("Full screen on the main monitor, with sound on the machine's output");
        screen.kind = OutputKind::Screen;
        // The monitor number is the index in the system's own list, not i. In the example above,
        // Screen gets monitor 1.
        screen.monitor =
            monitor != nullptr ? QGuiApplication::screens().indexOf(const_cast<QScreen*>(monitor)) : 0;
        screen.videoCodes = format_list::codesOf(videoFormatTable());
        screen.audioCodes = format_list::codesOf(audioFormatTable());
        outputs.push_back(std::move(screen));
    }
    return outputs;
}

OutputDevice networkOutput(StreamTarget::Protocol protocol) {
    const bool udp = protocol == StreamTarget::Protocol::Udp;
    OutputDevice device;
    device.name = QString::fromLatin1(udp ? kRendererUdp : kRendererSrt);
    device.kind = udp ? OutputKind::Udp : OutputKind::Srt;
    // The default address text serves both as the device's default parameters and inside its
    // description.
    device.defaultParameters = StreamTarget::defaults(protocol).text();
    device.description =
        udp ? QStringLiteral("H.264 and AAC in MPEG-TS over UDP (%1)").arg(device.defaultParameters)
            : QStringLiteral("H.264 and AAC in MPEG-TS over SRT (%1)").arg(device.defaultParameters);
    device.videoCodes = format_list::codesOf(videoFormatTable());
    device.audioCodes = format_list::codesOf(audioFormatTable());
    return device;
}

// Decklink outputs as the card's device provider reports them; none without a card or its driver.
std::vector<OutputDevice> decklinkOutputs() {
    std::vector<OutputDevice> outputs;
    // Without the Decklink sink plug-in, no devices are probed and the list is empty.
    if (!elementExists("decklinkvideosink")) return outputs;
    GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Video/Sink", nullptr);
    ObjectListPtr devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList* item = devices.get(); item != nullptr; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        // A sink element is created for each video sink device only to learn which factory backs
        // it and to read its device number. The element is released at the end of each pass.
        ElementPtr element = adopt(gst_device_create_element(device, nullptr));
        GstElementFactory* factory = element ? gst_element_get_factory(element.get()) : nullptr;
        // Video sinks of other providers, and devices that yield no element, are skipped.
        if (factory == nullptr ||
            QLatin1String(GST_OBJECT_NAME(factory)) != QLatin1String("decklinkvideosink"))
            continue;
        OutputDevice output;
        GCharPtr displayName(gst_device_get_display_name(device));
        output.name = utf8(displayName.get()).trimmed();
        output.kind = OutputKind::Decklink;
        g_object_get(element.get(), "device-number", &output.deviceNumber, nullptr);
        output.description = QStringLiteral("Decklink output %1").arg(output.deviceNumber);
        // A card with a blank display name is listed under its description, for example "Decklink
        // output 1".
        if (output.name.isEmpty()) output.name = output.description;
        output.audio = elementExists("decklinkaudiosink");
        output.videoCodes = DeviceCatalog::decklinkVideoCodes();
        output.audioCodes = DeviceCatalog::decklinkAudioCodes();
        outputs.push_back(std::move(output));
    }
    return outputs;
}

QStringList namesFromEnvironment(const char* variable) {
    // Empty pieces are dropped, so "A,,B" gives two names. The callers trim each name.
    return QString::fromLocal8Bit(qgetenv(variable)).split(QChar(','), Qt::SkipEmptyParts);
}

std::vector<OutputDevice> listOutputs() {
    std::vector<OutputDevice> outputs;
    // A variable that is set but empty gives an empty list, because split drops the empty text.
    // The built-in outputs are not added in that case.
    if (qEnvironmentVariableIsSet(kEnvRenderers)) {
        for (const QString& name : namesFromEnvironment(kEnvRenderers))
            outputs.push_back(nullOutput(name.trimmed()));
    } else {
        outputs = decklinkOutputs();
        for (OutputDevice& screen : screenOutputs()) outputs.push_back(std::move(screen));
        outputs.push_back(networkOutput(StreamTarget::Protocol::Udp));
        outputs.push_back(networkOutput(StreamTarget::Protocol::Srt));
        outputs.push_back(nullOutput(QString::fromLatin1(kRendererNull)));
    }
    // Extra names are appended whichever branch built the list.
    for (const QString& name : namesFromEnvironment(kEnvExtraRenderers))
        outputs.push_back(nullOutput(name.trimmed()));
    // Names select devices, so each must be unique.
    QSet<QString> seen;
    for (OutputDevice& output : outputs) {
        QString name = output.name;
        // A repeated name gets the first free suffix. Three outputs named A become "A", "A #2" and
        // "A #3". If an earlier entry is already named "A #2", a second "A" becomes "A #3".
        for (int n = 2; seen.contains(name); ++n) name = QStringLiteral("%1 #%2").arg(output.name).arg(n);
        output.name = name;
        seen.insert(name);
    }
    return outputs;
}

QString capsText(const CapsPtr& caps) {
    GCharPtr text(gst_caps_to_string(caps.get()));
    return utf8(text.get());
}

// Fixes the size, frame rate and pixel aspect, so the caps filter forces the chain before it to
// convert into exactly the chosen format.
QString videoCapsText(const VideoFormat& format, OutputKind kind) {
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                                     format.height, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                                     format.rateDenominator, "pixel-aspect-ratio", GST_TYPE_FRACTION,
                                     format.pixelAspectNumerator, format.pixelAspectDenominator, nullptr));
    // Other kinds leave the pixel format open for the sink to negotiate.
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
    // The FormatSide asks the two lambdas for the formats each time, so changing current changes
    // the lists. The second message names the device, or leaves the name blank when no device is
    // current.
    explicit Impl(Renderer* owner)
        : self(owner),
          formats(kSideOutput, {[this] { return videoFormats(); }, [this] { return audioFormats(); }},
                  {QStringLiteral("The output device has no input formats."),
                   [this](const QString& kind, const QString& format) {
                       const OutputDevice* d = device();
                       return QStringLiteral("The output \"%1\" cannot send the %2 format %3.")
                           .arg(d != nullptr ? d->name : QString(), kind, format);
                   }}) {}

    // Null when current is outside the list, as it always is with an empty device list.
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
    // The network address of the current device: its parameters, or its defaults. Throws Error.
    StreamTarget target() const {
        const OutputDevice* d = device();
        const auto protocol =
            d->kind == OutputKind::Udp ? StreamTarget::Protocol::Udp : StreamTarget::Protocol::Srt;
        StreamTarget target = StreamTarget::parse(protocol, parameters);
        target.passphrase = passphrase;
        return target;
    }
    void restartIfRunning();
    void closeOutput() {
        if (!output) return;
        // Freed memory is handed back only when the output being closed was open.
        const bool wasRunning = output->state() != kStateClosed;
        output->close();
        if (wasRunning) returnFreedMemory();
        // A screen output also leaves full screen.
        if (auto* screen = dynamic_cast<Preview*>(output.get())) screen->setFullScreen(QString(), false, 0);
    }
    void forward(const QString& event, const QString& detail);

    Renderer* const self;
    std::vector<OutputDevice> devices;
    int current = 0;
    FormatSide formats;  // the output formats of the current device
    // The output of the current (or last) run; kept after close so its readings stay readable.
    std::unique_ptr<Object> output;
    QString parameters;        // given with the choice of the current device; empty: its defaults
    QString passphrase;        // SRT: given with the choice of the current device; empty: in the clear
    Object* source = nullptr;  // while running
};

// Everything that depends on the device and the formats is checked and built before the old output
// is closed. A failure in these steps therefore leaves a running output untouched.
void Renderer::Impl::startOn(Object* producer) {
    const OutputDevice* d = device();
    if (d == nullptr) throw Error("There is no output device to send the picture to.");
    if (producer == nullptr) throw Error(QStringLiteral("The output \"%1\" needs a source.").arg(d->name));
    const std::vector<VideoFormat> vFormats = videoFormats();
    const std::vector<AudioFormat> aFormats = audioFormats();
    if (vFormats.empty())
        throw Error(QStringLiteral("The output \"%1\" offers no video format.").arg(d->name));

    const VideoFormat vFormat = formats.video();
    // rate-control becomes the sinks' sync flag: "true" makes the sinks wait for the clock,
    // "false" sends frames as they come.
    const QString sync = isTrue(self->property(kPropRateControl)) ? "true" : "false";
    // Converts, scales and retimes any frame into the chosen format. add-borders keeps the
    // picture's shape, for example a 4:3 source inside a 16:9 format. videorate repeats or drops
    // frames to reach the format's rate.
    const QString scale = QStringLiteral("videoconvert ! videoscale add-borders=true ! videorate ! %1 ! ")
                              .arg(videoCapsText(vFormat, d->kind));
    QString videoChain;
    QString audioChain;
    std::optional<StreamTarget> network;
    // With no audio formats, no audio branch is built and the outputs get no sound.
    const QString audioCaps = aFormats.empty() ? QString()
                                               : QStringLiteral("audioconvert ! audioresample ! %1 ! ")
                                                     .arg(capsText(audioCapsOf(formats.audio())));
    switch (d->kind) {
        case OutputKind::Decklink: {
            // The card's mode name comes from the chosen format's code.
            const char* mode = DeviceCatalog::decklinkMode(vFormat.code);
            videoChain = scale + QStringLiteral("decklinkvideosink device-number=%1 mode=%2 sync=%3")
                                     .arg(d->deviceNumber)
                                     .arg(QLatin1String(mode), sync);
            // Sound is sent to the card only when its audio sink plug-in exists and an audio
            // format is available.
            if (d->audio && !audioCaps.isEmpty())
                audioChain = audioCaps + QStringLiteral("decklinkaudiosink device-number=%1 sync=%2")
                                             .arg(d->deviceNumber)
                                             .arg(sync);
            break;
        }
        // The Preview builds its own pipeline, so no launch text is needed.
        case OutputKind::Screen:
            break;
        case OutputKind::Null:
            videoChain = scale + QStringLiteral("fakesink sync=%1").arg(sync);
            if (!audioCaps.isEmpty()) audioChain = audioCaps + QStringLiteral("fakesink sync=%1").arg(sync);
            break;
        case OutputKind::Udp:
        case OutputKind::Srt:
            // Parsed here, so bad parameters throw before the old output is closed.
            network = target();
            break;
    }

    // The previous output is closed even when restarting on the same source. source stays null
    // until the start succeeds, so after a failure restartIfRunning does nothing.
    closeOutput();
    source = nullptr;
    try {
        if (d->kind == OutputKind::Screen)
            output = std::make_unique<Preview>();
        else if (network)
            output = std::make_unique<StreamOutput>(*network, vFormat,
                                                    aFormats.empty() ? AudioFormat{} : formats.audio(),
                                                    sync == QLatin1String("true"));
        else
            output = std::make_unique<PipelineConsumer>(videoChain, audioChain);
    } catch (const Error& error) {
        // Errors from construction are rethrown with the device's name in front.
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
    // The sink holds a plain pointer to this Impl. That is valid because the output belongs to
    // Impl and is destroyed no later than it.
    output->addEventSink(std::make_shared<Forward>(this), 0);
    try {
        if (auto* screen = dynamic_cast<Preview*>(output.get())) {
            // The program's own picture widget, full screen on the monitor, sound on the speakers.
            screen->enable(QString(), !aFormats.empty(), true);
            // The monitor number chooses the screen that goes full screen.
            screen->setFullScreen(QString(), true, d->monitor);
        }
        output->start(producer);
    } catch (const Error& error) {
        throw Error(QStringLiteral("The output \"%1\" could not start: %2").arg(d->name, error.message()));
    }
    // Recorded only after a successful start.
    source = producer;
}

void Renderer::Impl::restartIfRunning() {
    // Only a running output is rebuilt. A closed or failed output keeps the new settings for the
    // next start.
    if (source != nullptr && output && output->state() == kStateRunning) startOn(source);
}

void Renderer::Impl::forward(const QString& event, const QString& detail) { self->raiseEvent(event, detail); }

// The device list is fixed for this renderer's life. current starts at 0, which is the first
// device, or no device at all when the list is empty.
Renderer::Renderer() : d_(std::make_unique<Impl>(this)) {
    initialize();
    d_->devices = listOutputs();
    setProperty(kPropRateControl, "true");
}

// Destroys the output first, while the rest of Impl, which the relaying sink points to, is still
// whole.
Renderer::~Renderer() { d_->output.reset(); }

void Renderer::start(Object* source) { d_->startOn(source); }

void Renderer::close() {
    // Clearing source first means a later device, format or property change starts nothing.
    d_->source = nullptr;
    d_->closeOutput();
}

int Renderer::state() const { return d_->output ? d_->output->state() : kStateClosed; }

int Renderer::deviceCount(const QString& type) const {
    // Only the renderer type has entries. Any other type counts zero, so deviceAt throws for it.
    return type == kDeviceRenderer ? static_cast<int>(d_->devices.size()) : 0;
}

DeviceEntry Renderer::deviceAt(const QString& type, int index) const {
    if (index < 0 || index >= deviceCount(type))
        throw Error(QStringLiteral("There is no entry %1 in the \"%2\" list.").arg(index).arg(type));
    const OutputDevice& device = d_->devices[static_cast<std::size_t>(index)];
    // The third field is the device's defaults, not the parameters currently given. currentDevice
    // reports those.
    return {device.name, device.description, device.defaultParameters};
}

void Renderer::selectDevice(const QString& type, const QString& name) {
    if (type != kDeviceRenderer)
        throw Error(QStringLiteral("\"%1\" is not a kind of output device.").arg(type));
    const auto found = std::find_if(d_->devices.begin(), d_->devices.end(),
                                    [&](const OutputDevice& device) { return device.name == name; });
    if (found == d_->devices.end())
        throw Error(QStringLiteral("There is no output device named \"%1\".").arg(name));
    // Choosing a device, even the current one again, drops earlier parameters and passphrase and
    // restarts a running output.
    d_->current = static_cast<int>(found - d_->devices.begin());
    d_->parameters.clear();
    d_->passphrase.clear();
    d_->restartIfRunning();
}

void Renderer::selectDevice(const QString& type, const QString& name, const QString& parameters) {
    selectDevice(type, name, parameters, QString());
}

void Renderer::selectDevice(const QString& type, const QString& name, const QString& parameters,
                            const QString& passphrase) {
    const QString given = parameters.trimmed();
    // Blank parameters with no passphrase make this the plain choice, which resets to the
    // defaults.
    if (given.isEmpty() && passphrase.isEmpty()) {
        selectDevice(type, name);
        return;
    }
    const auto found = std::find_if(d_->devices.begin(), d_->devices.end(),
                                    [&](const OutputDevice& device) { return device.name == name; });
    if (type != kDeviceRenderer || found == d_->devices.end()) {
        // Delegated so that a wrong type or name gets the same error as the plain choice.
        selectDevice(type, name);  // says what is wrong
        return;
    }
    if (found->kind != OutputKind::Udp && found->kind != OutputKind::Srt)
        throw Error(
            QStringLiteral("The output device \"%1\" takes no parameters (\"%2\").").arg(name, parameters));
    // The passphrase itself never goes into a message.
    if (!passphrase.isEmpty() && found->kind != OutputKind::Srt)
        throw Error(
            QStringLiteral("The output device \"%1\" sends in the clear and takes no passphrase.").arg(name));
    if (!StreamTarget::isPassphrase(passphrase))
        throw Error(
            QStringLiteral("An SRT passphrase has %1 to %2 letters, digits, blanks or keyboard signs.")
                .arg(kSrtPassphraseMin)
                .arg(kSrtPassphraseMax));
    // Checked before anything changes, so a bad text leaves the current choice as it was.
    StreamTarget::parse(
        found->kind == OutputKind::Udp ? StreamTarget::Protocol::Udp : StreamTarget::Protocol::Srt, given);
    d_->current = static_cast<int>(found - d_->devices.begin());
    d_->parameters = given;
    d_->passphrase = passphrase;
    d_->restartIfRunning();
}

DeviceEntry Renderer::currentDevice(const QString& type) const {
    const OutputDevice* device = type == kDeviceRenderer ? d_->device() : nullptr;
    if (device == nullptr) return DeviceEntry{};
    const bool network = device->kind == OutputKind::Udp || device->kind == OutputKind::Srt;
    // For network devices, the third field is built from the current target, so it shows the
    // parameters with the defaults filled in.
    return {device->name, device->description, network ? d_->target().text() : QString()};
}

int Renderer::videoFormatCount(int side) const { return d_->formats.videoCount(side); }

VideoFormat Renderer::videoFormatAt(int side, int index) const { return d_->formats.videoAt(side, index); }

VideoFormat Renderer::currentVideoFormat(int side, int* index) const {
    return d_->formats.currentVideo(side, index);
}

void Renderer::setVideoFormat(int side, const VideoFormat& format) {
    // The format is stored even when nothing runs. If setVideo throws, no restart happens.
    d_->formats.setVideo(side, format);
    d_->restartIfRunning();
}

int Renderer::audioFormatCount(int side) const { return d_->formats.audioCount(side); }

AudioFormat Renderer::audioFormatAt(int side, int index) const { return d_->formats.audioAt(side, index); }

AudioFormat Renderer::currentAudioFormat(int side, int* index) const {
    return d_->formats.currentAudio(side, index);
}

void Renderer::setAudioFormat(int side, const AudioFormat& format) {
    // Same as setVideoFormat: the format is stored, then a running output is rebuilt in it.
    d_->formats.setAudio(side, format);
    d_->restartIfRunning();
}

bool Renderer::propertyChanged(const QString& name, const QString& value) {
    // Other properties are accepted without effect here. A rate-control value other than the four
    // spellings is refused. A valid one restarts a running output so its sinks get the new sync
    // setting.
    if (name != kPropRateControl) return true;
    if (value != "true" && value != "false" && value != "1" && value != "0") return false;
    d_->restartIfRunning();
    return true;
}

std::optional<QString> Renderer::computedProperty(const QString& name) const {
    // The statistics come from the current or last output, which closeOutput keeps. Before any
    // start they read "0". Other names are not computed here.
    if (name == kPropStatVideoFrames || name == kPropStatAudioBuffers || name == kPropStatBytesSent ||
        name == kPropStatConnected)
        return d_->output ? d_->output->property(name) : QStringLiteral("0");
    return std::nullopt;
}

}  // namespace engine
