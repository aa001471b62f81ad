/*
 * Encodes a producer's picture and sound as H.264 and AAC in an MPEG transport stream, then sends
 * it over UDP or SRT through a second pipeline that is kept separate from the encoding.
 * StreamTarget checks the operator's key=value text and turns it back into text. StreamOutput
 * hands ConsumerCore a build function that feeds the encoded stream into an appsink, and the
 * appsink's callback passes each buffer to NetworkSender::push on the streaming thread.
 * NetworkSender owns its own appsrc-to-network pipeline, builds it again a second after each
 * failure while it is open, and keeps the byte and connection readings. start opens the sender
 * before the core starts, while close and the destructor close the core before shutting the
 * sender.
 */
#include "engine/consumers/stream_output.h"

#include <arpa/inet.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/consumers/network_sink.h"
#include "engine/core/channel_matrix.h"
#include "engine/core/consumer_core.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/gst_handles.h"
#include "engine/core/main_thread.h"
#include "engine/core/running_pipeline.h"

namespace engine {

namespace {

// Delay between a failed or refused sender pipeline and the next build(), applied through
// retryLater's single-shot timer.
constexpr int kRetryMs = 1000;
// Seven transport packets: what fits one Ethernet frame, and the payload SRT carries.
constexpr int kPacketsPerDatagram = 7;
// Encoded stream waiting for a sender that is slow to come up; older data goes first.
constexpr guint64 kSendQueueBytes = 4 * 1024 * 1024;
// Multiplied by 1000 where it is set, because the code gives the AAC encoder's "bitrate" property
// in bits per second.
constexpr int kAudioKbps = 128;

// Shared by the sender's link and both encoding chains; its two placeholders are not filled here.
constexpr char kLinkRefusal[] = "The network output cannot connect %1 to %2.";

// Returns the first name in list order that the registry finds, or nullptr if none is found. Each
// found factory is released at the end of its iteration. The constructor calls it with two names
// to pick an AAC encoder, and with one name to test a single element.
const char* firstInstalled(std::initializer_list<const char*> factories) {
    for (const char* factory : factories) {
        GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
        if (found) return factory;
    }
    return nullptr;
}

}  // namespace

StreamTarget StreamTarget::defaults(Protocol protocol) {
    StreamTarget target;
    target.protocol = protocol;
    // This machine only, for both: a stream reaches the network when the operator names an address.
    target.address = QString::fromLatin1(kLoopbackAddress);
    if (protocol == Protocol::Udp) {
        target.port = 5004;
    } else {
        target.listener = true;
        target.port = 8888;
    }
    return target;
}

StreamTarget StreamTarget::parse(Protocol protocol, const QString& text) {
    StreamTarget target = defaults(protocol);
    const bool srt = protocol == Protocol::Srt;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = item.left(equals).trimmed().toLower();
        const QString value = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
        // Names the key only: a value the output does not know may be something the operator
        // meant to keep to themselves.
        const auto unknown = [&] {
            return Error(QStringLiteral("The network output has no parameter \"%1\".").arg(key));
        };
        const auto refuse = [&] {
            return Error(QStringLiteral("The output parameter \"%1\" cannot be used.").arg(item));
        };
        // A word alone is not repeated either: it may be a passphrase typed in the wrong place.
        if (equals < 0) throw Error(QStringLiteral("Each output parameter is written as name=value."));
        bool ok = false;
        if (key == QLatin1String("address")) {
            // An empty value is accepted here and clears the default. Below, it becomes loopback
            // for an SRT listener and is refused in every other case.
            if (!value.isEmpty() && !isHost(value)) throw refuse();
            target.address = value;
        } else if (key == QLatin1String("port")) {
            const int port = value.toInt(&ok);
            if (!ok || port < 1 || port > 65535) throw refuse();
            target.port = port;
        } else if (key == QLatin1String("bitrate")) {
            const int kbps = value.toInt(&ok);
            // Zero leaves the choice to defaultVideoKbps when the encoder is built.
            if (!ok || kbps < 0 || kbps > 200000) throw refuse();
            target.videoKbps = kbps;
        } else if (srt && key == QLatin1String("mode")) {
            if (value == QLatin1String("listener"))
                target.listener = true;
            else if (value == QLatin1String("caller"))
                target.listener = false;
            else
                throw refuse();
        } else if (srt && key == QLatin1String("latency")) {
            const int ms = value.toInt(&ok);
            if (!ok || ms < kSrtLatencyMinMs || ms > kSrtLatencyMaxMs) throw refuse();
            target.latencyMs = ms;
        } else if (srt && key == QLatin1String("keylength")) {
            const int bytes = value.toInt(&ok);
            if (!ok || (bytes != 16 && bytes != 24 && bytes != 32)) throw refuse();
            target.keyLength = bytes;
        } else {
            throw unknown();
        }
    }
    // A listener named no address listens on this machine only.
    if (srt && target.listener && target.address.isEmpty())
        target.address = QString::fromLatin1(kLoopbackAddress);
    // Reached with an empty address only by UDP or an SRT caller that was given "address=" with no
    // value.
    if (target.address.isEmpty())
        throw Error(QStringLiteral("The network output needs an address to send to."));
    return target;
}

QString StreamTarget::text() const {
    QStringList parts;
    if (protocol == Protocol::Srt)
        parts << (listener ? QStringLiteral("mode=listener") : QStringLiteral("mode=caller"));
    if (!address.isEmpty()) parts << QStringLiteral("address=%1").arg(address);
    parts << QStringLiteral("port=%1").arg(port);
    if (protocol == Protocol::Srt && latencyMs != 125) parts << QStringLiteral("latency=%1").arg(latencyMs);
    if (protocol == Protocol::Srt && keyLength != 16) parts << QStringLiteral("keylength=%1").arg(keyLength);
    if (videoKbps > 0) parts << QStringLiteral("bitrate=%1").arg(videoKbps);
    return parts.join(QLatin1Char(' '));
}

bool StreamTarget::isHost(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    // The Latin-1 round trip refuses any character outside Latin-1, and 253 is the longest text
    // accepted.
    if (text.isEmpty() || text.size() > 253 || QString::fromLatin1(bytes) != text) return false;
    // Sized for an IPv6 address, so it also holds the smaller IPv4 result.
    unsigned char address[sizeof(in6_addr)];
    if (inet_pton(AF_INET, bytes.constData(), address) == 1) return true;
    // Text that contains a colon is judged only as IPv6 and never reaches the host-name pattern.
    if (text.contains(QLatin1Char(':'))) return inet_pton(AF_INET6, bytes.constData(), address) == 1;
    // Dotted numbers that are no IPv4 address ("300.1.1.1") are a typing error, not a host name.
    static const QRegularExpression numbers(QStringLiteral("^[0-9.]+$"));
    if (numbers.match(text).hasMatch()) return false;
    // Host names: labels of letters, digits and inner hyphens. Nothing else may reach an SRT address,
    // where a '?' or a blank would add options of its own.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-"
                       "z0-9])?)*\\.?$"));
    // Each label is 1 to 63 characters long and starts and ends with a letter or digit; one
    // trailing dot is allowed.
    return name.match(text).hasMatch();
}

bool StreamTarget::isPassphrase(const QString& passphrase) {
    if (passphrase.isEmpty()) return true;
    // The length is counted in UTF-16 units, and the character check that follows limits them to
    // printable ASCII, space included.
    if (passphrase.size() < kSrtPassphraseMin || passphrase.size() > kSrtPassphraseMax) return false;
    return std::all_of(passphrase.begin(), passphrase.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
}

namespace {

// The sending pipeline: the transport stream in, the network out. Made again a second after it
// fails, for as long as it is open. Members on the user-interface thread, push() on the encoder's
// streaming thread.
class NetworkSender : public std::enable_shared_from_this<NetworkSender> {
public:
    explicit NetworkSender(StreamTarget target) : target_(std::move(target)) {}
    ~NetworkSender() { shut(); }

    // open_ is set before build() because build() returns at once without it and retries only
    // continue while it stays set.
    void open() {
        open_ = true;
        build();
    }
    // Clearing open_ first makes any retry timer already pending do nothing. Resetting src_ under
    // the mutex makes a concurrent push() drop its buffer before the pipeline stops.
    void shut() {
        open_ = false;
        {
            std::lock_guard lock(mutex_);
            src_.reset();
        }
        pipeline_.stop();
        connected_ = false;
    }

    // The buffer gets a reference of its own because the appsrc takes over the one it is given,
    // and the caller's sample still holds the original. Bytes are counted once the appsrc accepts
    // them, which happens before they are actually sent.
    void push(GstBuffer* buffer) {
        std::lock_guard lock(mutex_);
        if (!src_) return;
        const gsize size = gst_buffer_get_size(buffer);
        if (gst_app_src_push_buffer(GST_APP_SRC(src_.get()), gst_buffer_ref(buffer)) == GST_FLOW_OK)
            bytes_.fetch_add(size);
    }

    std::uint64_t bytes() const { return bytes_.load(); }
    bool connected() const { return connected_.load(); }

private:
    // The previous src_ and pipeline are torn down and the caller count is reset before anything
    // new is made. An Error from making or linking elements goes to the catch, which schedules
    // another attempt.
    void build() {
        if (!open_) return;
        {
            std::lock_guard lock(mutex_);
            src_.reset();
        }
        pipeline_.stop();
        callers_ = 0;
        try {
            RunningPipeline pipeline("network-sender");
            GstBin* bin = pipeline.bin();
            GstElement* src = addElement(bin, "appsrc", "stream_in");
            CapsPtr caps(gst_caps_new_simple("video/mpegts", "systemstream", G_TYPE_BOOLEAN, TRUE,
                                             "packetsize", G_TYPE_INT, 188, nullptr));
            g_object_set(src, "caps", caps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "max-bytes",
                         kSendQueueBytes, "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
            ElementPtr made = makeNetworkSink(target_);
            GstElement* sink = made.get();
            gst_bin_add(bin, sink);  // the bin takes a reference of its own
            // Only an SRT listener gets the caller signals. Their count alone decides connected_
            // for it.
            if (target_.protocol == StreamTarget::Protocol::Srt && target_.listener) {
                g_signal_connect(sink, "caller-added", G_CALLBACK(&NetworkSender::onCallerAdded), this);
                g_signal_connect(sink, "caller-removed", G_CALLBACK(&NetworkSender::onCallerRemoved), this);
            }
            // The encoder already runs at the producer's pace; the network takes the stream as it comes.
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            linkChain({src, sink}, QString::fromLatin1(kLinkRefusal));

            // The handler holds only a weak pointer, so a bus error that arrives after the sender
            // is destroyed does nothing.
            std::weak_ptr<NetworkSender> weak = weak_from_this();
            RunningPipeline::Handlers handlers;
            handlers.error = [weak](const QString&, bool) {
                if (std::shared_ptr<NetworkSender> self = weak.lock()) self->failed();
                return true;
            };
            pipeline.watch(std::move(handlers));
            // If the pipeline cannot start playing, the local pipeline is stopped and another
            // attempt is scheduled; pipeline_ stays as it was stopped above.
            if (pipeline.setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
                pipeline.stop();
                retryLater();
                return;
            }
            pipeline_ = std::move(pipeline);
            // UDP and an SRT caller count as connected as soon as the pipeline plays, while a
            // listener waits for caller-added.
            connected_ = target_.protocol == StreamTarget::Protocol::Udp || !target_.listener;
            std::lock_guard lock(mutex_);
            // src_ is published last so that push() only ever reaches a pipeline that is already
            // playing.
            src_ = addRef(src);
        } catch (const Error&) {
            retryLater();
        }
    }

    // Any thread (the pipeline's bus).
    void failed() {
        {
            // Pushes stop until the next build. The pipeline itself is stopped at the start of
            // that build.
            std::lock_guard lock(mutex_);
            src_.reset();
        }
        connected_ = false;
        retryLater();
    }

    // The timer is started on the user-interface thread because failed() runs on the bus thread.
    // Both hops hold a weak pointer, and open_ is checked again when the timer fires, so a shut()
    // in the meantime cancels the rebuild.
    void retryLater() {
        std::weak_ptr<NetworkSender> weak = weak_from_this();
        postToUiThread([weak] {
            QTimer::singleShot(kRetryMs, [weak] {
                if (std::shared_ptr<NetworkSender> self = weak.lock(); self && self->open_) self->build();
            });
        });
    }

    static void onCallerAdded(GstElement*, gint, gpointer, gpointer data) {
        auto* self = static_cast<NetworkSender*>(data);
        // With two callers added and one removed, the count is 1 and connected_ stays true.
        self->connected_ = ++self->callers_ > 0;
    }
    static void onCallerRemoved(GstElement*, gint, gpointer, gpointer data) {
        auto* self = static_cast<NetworkSender*>(data);
        self->connected_ = --self->callers_ > 0;
    }

    const StreamTarget target_;
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    ElementPtr src_;
    RunningPipeline pipeline_;
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<int> callers_{0};
    std::atomic<bool> connected_{false};
};

// Example: 1920x1080 at 25 fps gives 2,073,600 × 25 × 0.07 / 1000 = 3628.8, which rounds to 3629
// kbit/s. 640x360 at 25 fps gives 403, which is raised to the floor of 500. A zero denominator
// counts as 30 fps.
int defaultVideoKbps(const VideoFormat& format) {
    const double fps = format.rateDenominator > 0
                           ? static_cast<double>(format.rateNumerator) / format.rateDenominator
                           : 30.0;
    // About 0.07 bits a pixel: clean pictures at contribution quality without a large stream.
    const double kbps = format.width * format.height * fps * 0.07 / 1000.0;
    return std::max(500, static_cast<int>(std::lround(kbps)));
}

}  // namespace

struct StreamOutput::Impl {
    StreamTarget target;
    VideoFormat video;
    AudioFormat audio;
    bool sync = true;
    // Set by the constructor, which throws if it stays null, so build() always has an encoder
    // name.
    const char* aacEncoder = nullptr;
    std::shared_ptr<NetworkSender> sender;
    std::shared_ptr<ConsumerCore> core;

    void build(GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout& layout);
    static GstFlowReturn onStream(GstAppSink* sink, gpointer data);
};

// Called by ConsumerCore with the bin to fill. The muxer and appsink are always made, and each
// encoding branch only when its source is present.
void StreamOutput::Impl::build(GstBin* bin, const ConsumerCore::Sources& sources,
                               const StreamLayout& layout) {
    const QString refusal = QString::fromLatin1(kLinkRefusal);
    GstElement* mux = addElement(bin, "mpegtsmux");
    // Seven 188-byte packets per buffer give 1316-byte buffers, each of which goes to the sender
    // as one unit.
    g_object_set(mux, "alignment", kPacketsPerDatagram, nullptr);
    GstElement* out = addElement(bin, "appsink");
    g_object_set(out, "sync", sync ? TRUE : FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Impl::onStream;
    // The Impl is passed as user data; its address stays fixed because the unique_ptr owns it for
    // the object's lifetime.
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, this, nullptr);
    linkChain({mux, out}, refusal);

    if (sources.video != nullptr) {
        GstElement* convert = addElement(bin, "videoconvert");
        GstElement* scale = addElement(bin, "videoscale");
        // Borders keep the picture's aspect when the size changes, instead of stretching it.
        g_object_set(scale, "add-borders", TRUE, nullptr);
        GstElement* rate = addElement(bin, "videorate");
        GstElement* filter = addElement(bin, "capsfilter");
        CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                         video.width, "height", G_TYPE_INT, video.height, "framerate",
                                         GST_TYPE_FRACTION, video.rateNumerator, video.rateDenominator,
                                         "pixel-aspect-ratio", GST_TYPE_FRACTION, video.pixelAspectNumerator,
                                         video.pixelAspectDenominator, nullptr));
        g_object_set(filter, "caps", caps.get(), nullptr);
        GstElement* queue = addElement(bin, "queue");
        // At most three frames wait before the encoder, with the byte and time limits off. Leaking
        // downstream drops the oldest frame, so a slow encoder never holds up the converters ahead
        // of it.
        g_object_set(queue, "max-size-buffers", 3u, "max-size-bytes", 0u, "max-size-time",
                     static_cast<guint64>(0), nullptr);
        gst_util_set_object_arg(G_OBJECT(queue), "leaky", "downstream");
        GstElement* encoder = addElement(bin, "x264enc");
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        // The fastest preset: a desk encodes its output beside the recording on the same processor.
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "ultrafast");
        const double fps = video.rateDenominator > 0
                               ? static_cast<double>(video.rateNumerator) / video.rateDenominator
                               : 30.0;
        // A key frame a second: a receiver that joins or comes back shows pictures within a second.
        g_object_set(encoder, "bitrate",
                     static_cast<guint>(target.videoKbps > 0 ? target.videoKbps : defaultVideoKbps(video)),
                     "key-int-max", static_cast<guint>(std::max(1L, std::lround(fps))), nullptr);
        GstElement* parse = addElement(bin, "h264parse");
        // Parameter sets before every key frame, for receivers that join late.
        g_object_set(parse, "config-interval", -1, nullptr);
        linkChain({sources.video, convert, scale, rate, filter, queue, encoder, parse, mux}, refusal);
    }
    if (sources.audio != nullptr) {
        GstElement* convert = addElement(bin, "audioconvert");
        // The programme's left and right are the first two channels of a capture card's sound.
        if (layout.audioChannels > 2) routeChannels(convert, layout.audioChannels, 2);
        GstElement* resample = addElement(bin, "audioresample");
        GstElement* filter = addElement(bin, "capsfilter");
        CapsPtr caps(gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, 48000, "channels", G_TYPE_INT, 2,
                                         nullptr));
        g_object_set(filter, "caps", caps.get(), nullptr);
        GstElement* queue = addElement(bin, "queue");
        GstElement* encoder = addElement(bin, aacEncoder);
        g_object_set(encoder, "bitrate", kAudioKbps * 1000, nullptr);
        GstElement* parse = addElement(bin, "aacparse");
        linkChain({sources.audio, convert, resample, filter, queue, encoder, parse, mux}, refusal);
    }
}

// Runs on the streaming thread. A null sample is ignored; otherwise the sample's buffer goes to
// the sender, which takes its own reference before SamplePtr releases the sample.
GstFlowReturn StreamOutput::Impl::onStream(GstAppSink* sink, gpointer data) {
    auto* d = static_cast<Impl*>(data);
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (!sample) return GST_FLOW_OK;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample.get())) d->sender->push(buffer);
    return GST_FLOW_OK;
}

StreamOutput::StreamOutput(const StreamTarget& target, const VideoFormat& video, const AudioFormat& audio,
                           bool sync)
    : d_(std::make_unique<Impl>()) {
    initialize();
    d_->target = target;
    d_->video = video;
    d_->audio = audio;
    d_->sync = sync;
    // The first of these that is installed is used, in the order given.
    d_->aacEncoder = firstInstalled({"avenc_aac", "voaacenc"});
    const char* sender = target.protocol == StreamTarget::Protocol::Udp ? "udpsink" : "srtsink";
    // Throws for the first missing element in this order, before the AAC check and before any
    // sender or core is made.
    for (const char* needed : {"x264enc", "h264parse", "aacparse", "mpegtsmux", sender})
        if (firstInstalled({needed}) == nullptr)
            throw Error(QStringLiteral("The network output needs the GStreamer element %1, which is not "
                                       "installed.")
                            .arg(QLatin1String(needed)));
    if (d_->aacEncoder == nullptr)
        throw Error(
            "The network output needs an AAC encoder (avenc_aac or voaacenc), and none is installed.");
    d_->sender = std::make_shared<NetworkSender>(target);
    d_->core = std::make_shared<ConsumerCore>(
        QStringLiteral("network output"),
        [impl = d_.get()](GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout& layout) {
            impl->build(bin, sources, layout);
        },
        [this](const QString& event, const QString& detail) { raiseEvent(event, detail); },
        ConsumerCore::Queues{.readsPictureLayout = true});  // converters and the encoder only
}

// The core is closed before the sender is shut so that encoding stops feeding push(). A buffer
// that still arrives finds src_ empty and is dropped.
StreamOutput::~StreamOutput() {
    d_->core->forgetOwner();
    d_->core->close();
    d_->sender->shut();
}

void StreamOutput::start(Object* source) {
    if (source == nullptr) throw Error("The network output needs a source.");
    std::shared_ptr<ProducerHub> hub = source->producerHub();
    if (!hub)
        throw Error(QStringLiteral("\"%1\" delivers no picture or sound to send out.").arg(source->name()));
    // The sender is opened first so that its pipeline is being built when the first encoded
    // buffers come. If the core fails to start, the sender is shut so no retry timer keeps
    // rebuilding it.
    d_->sender->open();
    try {
        d_->core->start(hub);
    } catch (...) {
        d_->sender->shut();
        throw;
    }
}

void StreamOutput::close() {
    // Read before closing, so that a closed event is raised only for an output that was running.
    const bool wasRunning = d_->core->state() == kStateRunning;
    d_->core->close();
    d_->sender->shut();
    if (wasRunning) raiseEvent(QString::fromLatin1(kEventClosed));
}

int StreamOutput::state() const { return d_->core->state(); }

// Bytes and connection come from the sender and frame counts from the core; any other name returns
// nullopt.
std::optional<QString> StreamOutput::computedProperty(const QString& name) const {
    if (name == kPropStatVideoFrames) return QString::number(d_->core->videoFrames());
    if (name == kPropStatAudioBuffers) return QString::number(d_->core->audioBuffers());
    if (name == kPropStatBytesSent) return QString::number(d_->sender->bytes());
    if (name == kPropStatConnected)
        return d_->sender->connected() ? QStringLiteral("1") : QStringLiteral("0");
    return std::nullopt;
}

}  // namespace engine
