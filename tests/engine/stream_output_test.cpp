// The renderer's network outputs on loopback: the address and port parameters and what they set on
// the sending element, live pictures and sound received by a GStreamer pipeline, a move to another
// source seen in the pictures, SRT as listener and as caller, a listener that takes calls on its own
// address only, the passphrase that lets only the right receiver in and shows nowhere, and a receiver
// that goes away and comes back.

#include "engine/consumers/stream_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "engine/consumers/network_sink.h"
#include "engine/consumers/renderer.h"
#include "engine/core/element_properties.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "support/stderr_capture.h"
#include "support/stream_receiver.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine::StreamTarget;
using testing_support::StreamReceiver;
using testing_support::waitUntil;

// The live test pattern's first bar is grey (75 % white); the black background of the player is not.
bool showsBars(const StreamReceiver& receiver) {
    // Samples the centre of the first of seven bars, at 30% of the height. An invalid colour, read
    // before any picture has arrived, fails the check.
    const QColor bar = receiver.colourAt(1.0 / 14, 0.3);
    return bar.isValid() && bar.red() > 140 && bar.green() > 140 && bar.blue() > 140;
}
// Both the first and the last bar positions must be dark (HSV value below 40), so the bars
// themselves never pass as black.
bool showsBlack(const StreamReceiver& receiver) {
    const QColor left = receiver.colourAt(1.0 / 14, 0.3);
    const QColor right = receiver.colourAt(13.0 / 14, 0.3);
    return left.isValid() && left.value() < 40 && right.value() < 40;
}

// Pictures keep coming: more than `margin` beyond those counted now.
bool picturesFlow(const StreamReceiver& receiver, int margin = 10, int timeoutMs = 15000) {
    // Counts the pictures received so far, then waits until more than `margin` further pictures
    // arrive within `timeoutMs`. With the defaults, that is more than 10 pictures within 15 s.
    const int before = receiver.pictures();
    return waitUntil([&] { return receiver.pictures() > before + margin; }, timeoutMs);
}

void useFormat(engine::Renderer& renderer) {
    renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
}

TEST(StreamTarget, ParametersOverTheDefaults) {
    using P = StreamTarget::Protocol;
    struct Row {
        const char* name;
        P protocol;
        const char* text;
        const char* expected;  // text() of the result, or nullptr when refused
    };
    // In a parsed text, mode comes first, then address and port, then any other key. Missing keys
    // take defaults. Spaces, commas and semicolons all separate pairs. Each row with a null
    // `expected` must be refused.
    const Row rows[] = {
        {"UDP defaults", P::Udp, "", "address=127.0.0.1 port=5004"},
        {"SRT defaults: listening on this machine only", P::Srt, "",
         "mode=listener address=127.0.0.1 port=8888"},
        {"UDP address and port", P::Udp, "address=239.1.1.1 port=1234", "address=239.1.1.1 port=1234"},
        {"commas and semicolons", P::Udp, "port=1234,address=localhost;bitrate=800",
         "address=localhost port=1234 bitrate=800"},
        {"SRT caller defaults to this machine", P::Srt, "mode=caller port=9000",
         "mode=caller address=127.0.0.1 port=9000"},
        {"SRT listener on every interface when named", P::Srt, "address=0.0.0.0",
         "mode=listener address=0.0.0.0 port=8888"},
        {"SRT listener with an empty address stays on this machine", P::Srt,
         "address=", "mode=listener address=127.0.0.1 port=8888"},
        {"SRT on an IPv6 address", P::Srt, "mode=caller address=::1", "mode=caller address=::1 port=8888"},
        {"SRT to a host name", P::Srt, "mode=caller address=receiver-2.station.local",
         "mode=caller address=receiver-2.station.local port=8888"},
        {"SRT latency", P::Srt, "latency=400", "mode=listener address=127.0.0.1 port=8888 latency=400"},
        {"SRT key length", P::Srt, "keylength=32", "mode=listener address=127.0.0.1 port=8888 keylength=32"},
        {"port zero", P::Udp, "port=0", nullptr},
        {"port too large", P::Udp, "port=70000", nullptr},
        {"port not a number", P::Udp, "port=abc", nullptr},
        {"latency below SRT's least", P::Srt, "latency=5", nullptr},
        {"latency above the most", P::Srt, "latency=9000", nullptr},
        {"key length SRT has not", P::Srt, "keylength=20", nullptr},
        {"key length is SRT's", P::Udp, "keylength=16", nullptr},
        {"address with options", P::Srt, "mode=caller address=1.2.3.4?passphrase=x", nullptr},
        {"address with a blank quoted", P::Udp, "address=\"a b\"", nullptr},
        {"dotted numbers that are no address", P::Udp, "address=300.1.1.1", nullptr},
        {"host name with an underscore", P::Udp, "address=my_host", nullptr},
        {"mode is SRT's", P::Udp, "mode=caller", nullptr},
        {"unknown mode", P::Srt, "mode=rendezvous", nullptr},
        {"unknown key", P::Udp, "ttl=4", nullptr},
        {"no value", P::Udp, "port", nullptr},
        {"UDP needs an address", P::Udp, "address=", nullptr},
        {"SRT caller needs an address", P::Srt, "mode=caller address=", nullptr},
        {"the passphrase is never a parameter", P::Srt, "passphrase=topsecret-1234", nullptr},
        {"nor a word alone", P::Srt, "port=9000 topsecret-1234", nullptr},
    };
    // A refused row must throw, and its message must never contain "topsecret". This is checked on
    // every refused row, including those whose text holds no such word.
    for (const Row& row : rows) {
        if (row.expected == nullptr) {
            try {
                StreamTarget::parse(row.protocol, row.text);
                ADD_FAILURE() << row.name << ": taken";
            } catch (const engine::Error& error) {
                // A value the output does not know is never repeated back.
                EXPECT_FALSE(error.message().contains("topsecret")) << row.name;
            }
            continue;
        }
        // text() gives the normalised form; parsing that form again must reproduce it exactly, so
        // a stored text round-trips.
        const StreamTarget target = StreamTarget::parse(row.protocol, row.text);
        EXPECT_EQ(target.text(), row.expected) << row.name;
        EXPECT_EQ(StreamTarget::parse(row.protocol, target.text()).text(), row.expected) << row.name;
    }
}

TEST(StreamOutput, NetworkOutputsAreListedWithTheirDefaults) {
    // The variable is unset directly rather than through a scoped guard, so it stays unset after
    // this test.
    qunsetenv(engine::kEnvRenderers);
    engine::Renderer renderer;
    QStringList names;
    for (int i = 0; i < renderer.deviceCount(engine::kDeviceRenderer); ++i) {
        const engine::DeviceEntry entry = renderer.deviceAt(engine::kDeviceRenderer, i);
        names << entry.name;
        // Each network output is listed with the same defaults that parsing an empty text
        // produces.
        if (entry.name == engine::kRendererUdp) {
            EXPECT_EQ(entry.parameters, "address=127.0.0.1 port=5004");
        } else if (entry.name == engine::kRendererSrt) {
            EXPECT_EQ(entry.parameters, "mode=listener address=127.0.0.1 port=8888");
        }
    }
    EXPECT_TRUE(names.contains(engine::kRendererUdp));
    EXPECT_TRUE(names.contains(engine::kRendererSrt));
    // Parameters are checked at the choice; a refused text leaves the choice as it was.
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, "port=6000");
    // Given only a port, the selection fills in the default address.
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).parameters, "address=127.0.0.1 port=6000");
    // A refused SRT selection throws and leaves UDP as the current device.
    EXPECT_THROW(renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt, "port=-1"),
                 engine::Error);
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).name, engine::kRendererUdp);
    // Chosen again without parameters, a device is back on its defaults.
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp);
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).parameters, "address=127.0.0.1 port=5004");
}

TEST(StreamOutput, UdpCarriesTheLiveSourceThenThePlayer) {
    const int port = StreamReceiver::freePort();
    // The receiver listens on a free port before the renderer sends to it.
    StreamReceiver receiver(QStringLiteral("udpsrc port=%1").arg(port));
    ASSERT_TRUE(receiver.valid());

    auto source = engine_testing::makeTestSource();
    source->start();
    engine::Player player;
    // The player produces the same small format, so the receiver sees matching pictures from
    // either producer.
    player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
    player.setBackground(QString());  // black
    player.play();

    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, QStringLiteral("port=%1").arg(port));
    useFormat(renderer);
    renderer.start(source.get());
    // Needs both ten pictures and visible bars, allowing 20 s for pipeline start-up.
    ASSERT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
        << "pictures: " << receiver.pictures();
    EXPECT_TRUE(waitUntil([&] { return receiver.sounds() > 0; }, 10000));
    // The bytes-sent statistic must be positive once media is flowing.
    EXPECT_GT(renderer.property(engine::kPropStatBytesSent).toLongLong(), 0);

    // The same output moved to the player: its (black) picture replaces the bars.
    renderer.start(&player);
    // Black at both edges, then further pictures, shows the stream carries on from the player
    // instead of stopping.
    EXPECT_TRUE(waitUntil([&] { return showsBlack(receiver); }, 20000));
    EXPECT_TRUE(picturesFlow(receiver));

    // Closed, nothing more arrives; the producers go on.
    renderer.close();
    // At most what was already on the way still lands.
    const int atClose = receiver.pictures();
    // No more than five further pictures may arrive within 2 s, which leaves room for those
    // already in flight.
    EXPECT_FALSE(waitUntil([&] { return receiver.pictures() > atClose + 5; }, 2000));
    EXPECT_EQ(source->state(), engine::kStateRunning);
}

TEST(StreamOutput, SrtAsListenerAndAsCallerSurvivesTheReceiverGoingAway) {
    struct Row {
        const char* name;
        const char* outputMode;
        const char* receiverUri;  // %1: the port
    };
    const Row rows[] = {
        {"output listens, receiver calls", "listener", "srt://127.0.0.1:%1?mode=caller"},
        {"output calls, receiver listens", "caller", "srt://:%1?mode=listener"},
    };
    auto source = engine_testing::makeTestSource();
    source->start();
    for (const Row& row : rows) {
        const int port = StreamReceiver::freePort();
        const QString receiverSource =
            QStringLiteral("srtsrc uri=%1").arg(QString::fromLatin1(row.receiverUri).arg(port));
        engine::Renderer renderer;
        renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt,
                              QStringLiteral("mode=%1 port=%2").arg(row.outputMode).arg(port));
        useFormat(renderer);
        // The output starts before anyone receives it.
        renderer.start(source.get());
        {
            // The receiver lives only within this block, so leaving it disconnects the receiver
            // while the output runs on.
            StreamReceiver receiver(receiverSource);
            ASSERT_TRUE(receiver.valid()) << row.name;
            EXPECT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
                << row.name << ": pictures " << receiver.pictures();
        }
        // The receiver has gone; the output keeps running.
        const std::uint64_t frames = renderer.property(engine::kPropStatVideoFrames).toULongLong();
        // More than 60 further frames must be produced while no one receives them, so the output
        // does not stall or fail without a peer.
        EXPECT_TRUE(waitUntil(
            [&] { return renderer.property(engine::kPropStatVideoFrames).toULongLong() > frames + 60; },
            10000))
            << row.name;
        EXPECT_EQ(renderer.state(), engine::kStateRunning) << row.name;
        {
            // A new receiver on the same port must get pictures again, with no restart of the
            // renderer.
            StreamReceiver receiver(receiverSource);
            EXPECT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
                << row.name << ": after the return, pictures " << receiver.pictures();
        }
        renderer.close();
    }
}

TEST(StreamOutput, StartedAndClosedManyTimesLeavesNoDescriptorBehind) {
    // Counts this process's open file descriptors by listing /proc/self/fd, which exists on Linux.
    const auto openDescriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    struct Row {
        const char* name;
        const char* device;
        const char* passphrase;
    };
    const Row rows[] = {
        {"UDP", engine::kRendererUdp, ""},
        {"SRT listener, encrypted", engine::kRendererSrt, "Estudio-7-segredo"},
    };
    auto source = engine_testing::makeTestSource();
    source->start();
    for (const Row& row : rows) {
        engine::Renderer renderer;
        // The fourth argument is the passphrase; it is empty for the UDP row.
        renderer.selectDevice(engine::kDeviceRenderer, row.device,
                              QStringLiteral("port=%1").arg(StreamReceiver::freePort()), row.passphrase);
        useFormat(renderer);
        // Once first, so that what GStreamer keeps for the rest of the process is open already.
        renderer.start(source.get());
        // Waiting for sent bytes ensures the first run fully started before the baseline is taken.
        ASSERT_TRUE(waitUntil([&] { return renderer.property(engine::kPropStatBytesSent).toLongLong() > 0; }))
            << row.name;
        renderer.close();
        // The baseline is taken after the warm-up run; forty start and close cycles must leave the
        // count exactly equal to it.
        const qsizetype before = openDescriptors();
        for (int i = 0; i < 40; ++i) {
            renderer.start(source.get());
            renderer.close();
        }
        EXPECT_EQ(openDescriptors(), before) << row.name;
        EXPECT_EQ(source->state(), engine::kStateRunning) << row.name;
    }
}

// Every readable property of `element` as text, as a dump of the element (a debugging tool, a
// property page) would show it.
QString propertyDump(GstElement* element) {
    guint count = 0;
    // The returned array belongs to the caller and is freed with g_free at the end; the specs it
    // points to are not freed.
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    QString dump;
    for (guint i = 0; i < count; ++i) {
        // Write-only properties are skipped, because GObject refuses to read them.
        if ((specs[i]->flags & G_PARAM_READABLE) == 0) continue;
        GValue value = G_VALUE_INIT;
        // g_object_get_property needs the value initialised to the property's own type.
        g_value_init(&value, specs[i]->value_type);
        g_object_get_property(G_OBJECT(element), specs[i]->name, &value);
        // Objects (the parent) and empty boxes (no last sample yet) have no text.
        const bool textual = !G_VALUE_HOLDS_OBJECT(&value) &&
                             !(G_VALUE_HOLDS_BOXED(&value) && g_value_get_boxed(&value) == nullptr);
        // Objects and empty boxes get no text. fromUtf8 of a null pointer gives an empty string,
        // so such lines read "name=". g_free also accepts null.
        gchar* text = textual ? gst_value_serialize(&value) : nullptr;
        dump += QStringLiteral("%1=%2\n").arg(QString::fromUtf8(specs[i]->name), QString::fromUtf8(text));
        g_free(text);
        // Unsetting releases any reference or copy that the value holds.
        g_value_unset(&value);
    }
    g_free(specs);
    return dump;
}

// Returns a marker for a missing property, so a failed comparison shows why; otherwise the value
// is formatted by engine::propertyValueText.
QString readProperty(GstElement* element, const char* name) {
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), name);
    if (spec == nullptr) return QStringLiteral("(no such property)");
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec->value_type);
    g_object_get_property(G_OBJECT(element), name, &value);
    const QString text = engine::propertyValueText(&value);
    g_value_unset(&value);
    return text;
}

// The same passphrase is searched for in element dumps, parameter texts, error messages and
// captured terminal output.
constexpr char kPassphrase[] = "Estudio-7-segredo";

TEST(NetworkSink, ParametersReachTheElementAndThePassphraseNoReadableProperty) {
    // Initialises the engine before any GStreamer element is made.
    engine::initialize();
    using P = StreamTarget::Protocol;
    struct Expected {
        const char* property;
        const char* value;
    };
    struct Row {
        const char* name;
        P protocol;
        const char* parameters;
        const char* passphrase;
        std::vector<Expected> expected;
    };
    // The rows show how settings map to element properties. With no passphrase, pbkeylen is
    // "no-key". keylength=32 gives 32, and a passphrase with no key length gives 16. An IPv6
    // address is bracketed in the URI. UDP sets host and port.
    const Row rows[] = {
        {"SRT defaults: a listener on this machine, in the clear",
         P::Srt,
         "",
         "",
         {{"uri", "srt://127.0.0.1:8888?mode=listener"},
          {"mode", "listener"},
          {"localaddress", "127.0.0.1"},
          {"localport", "8888"},
          {"latency", "125"},
          {"pbkeylen", "no-key"}}},
        {"SRT listener on a named address with AES-256",
         P::Srt,
         "mode=listener address=127.0.0.2 port=9100 latency=300 keylength=32",
         kPassphrase,
         {{"uri", "srt://127.0.0.2:9100?mode=listener"},
          {"mode", "listener"},
          {"localaddress", "127.0.0.2"},
          {"localport", "9100"},
          {"latency", "300"},
          {"pbkeylen", "32"}}},
        {"SRT caller to IPv6 with AES-128",
         P::Srt,
         "mode=caller address=::1 port=9200",
         kPassphrase,
         {{"uri", "srt://[::1]:9200?mode=caller"}, {"mode", "caller"}, {"pbkeylen", "16"}}},
        {"UDP", P::Udp, "address=127.0.0.3 port=6000", "", {{"host", "127.0.0.3"}, {"port", "6000"}}},
    };
    for (const Row& row : rows) {
        StreamTarget target = StreamTarget::parse(row.protocol, row.parameters);
        // The passphrase is set after parsing because parse refuses it as a parameter.
        target.passphrase = QString::fromLatin1(row.passphrase);
        engine::ElementPtr sink = engine::makeNetworkSink(target);
        ASSERT_TRUE(sink) << row.name;
        for (const Expected& e : row.expected)
            EXPECT_EQ(readProperty(sink.get(), e.property), e.value) << row.name << ": " << e.property;
        // No readable property of the element may contain the passphrase once serialised, and
        // neither may the target's text.
        EXPECT_FALSE(propertyDump(sink.get()).contains(kPassphrase)) << row.name;
        EXPECT_FALSE(target.text().contains(kPassphrase)) << row.name;
    }
    // SRT's own passphrase property cannot be read back, and no editor of element properties offers
    // it, nor another element's passwords.
    engine::GstObjectPtr<GstElementFactory> srt(gst_element_factory_find("srtsink"));
    // The srtsink factory must be installed for the checks that follow.
    ASSERT_TRUE(srt);
    // The property editor must not offer srtsink's passphrase, nor the two password properties of
    // souphttpsrc.
    for (const engine::ElementProperty& property : engine::settableProperties(srt.get()))
        EXPECT_NE(property.name, "passphrase");
    for (const engine::ElementProperty& property : engine::settableProperties("souphttpsrc")) {
        EXPECT_NE(property.name, "user-pw");
        EXPECT_NE(property.name, "proxy-pw");
    }
}

// A receiver calls the output's address on loopback; `extra` adds properties of the SRT source.
QString callerAt(const char* address, int port, const QString& extra = QString()) {
    // `extra` follows the URI as further properties of the receiving element; with an empty
    // `extra`, the description ends in a space.
    return QStringLiteral("srtsrc uri=srt://%1:%2?mode=caller %3")
        .arg(QLatin1String(address))
        .arg(port)
        .arg(extra);
}

TEST(StreamOutput, SrtListenerTakesCallsOnItsOwnAddressOnly) {
    struct Row {
        const char* name;
        const char* parameters;  // %1: the port
        const char* taken;       // the address a receiver reaches it on
        const char* refused;     // another address of this machine
    };
    const Row rows[] = {
        {"no address named: this machine's loopback only", "port=%1", "127.0.0.1", "127.0.0.2"},
        {"an address named: that one only", "address=127.0.0.2 port=%1", "127.0.0.2", "127.0.0.1"},
    };
    auto source = engine_testing::makeTestSource();
    source->start();
    for (const Row& row : rows) {
        // Each row uses a fresh free port, so a listener left from the earlier row cannot answer.
        const int port = StreamReceiver::freePort();
        engine::Renderer renderer;
        renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt,
                              QString::fromLatin1(row.parameters).arg(port));
        useFormat(renderer);
        renderer.start(source.get());
        // Both receivers call at once, on two loopback addresses of the same machine and the same
        // port.
        StreamReceiver taken(callerAt(row.taken, port));
        StreamReceiver refused(callerAt(row.refused, port));
        ASSERT_TRUE(taken.valid() && refused.valid()) << row.name;
        EXPECT_TRUE(waitUntil([&] { return taken.pictures() >= 10 && showsBars(taken); }, 20000))
            << row.name << ": pictures " << taken.pictures();
        // While the listener serves one receiver, the other address gets nothing at all.
        EXPECT_TRUE(picturesFlow(taken, 60)) << row.name;
        // The refused receiver still has zero pictures, even after the taken one has received 60
        // more.
        EXPECT_EQ(refused.pictures(), 0) << row.name;
        renderer.close();
    }
}

TEST(StreamOutput, SrtPassphraseLetsOnlyTheRightReceiverInAndShowsNowhere) {
    // What reaches the terminal, with GStreamer's SRT logs on, is read at the end.
    testing_support::StderrCapture terminal;
    // SRT debug output is raised here and lowered again at the end, so any passphrase the SRT
    // elements log would land in the capture.
    gst_debug_set_threshold_for_name("srt*", GST_LEVEL_DEBUG);
    auto source = engine_testing::makeTestSource();
    source->start();
    // Each receiver's key is added as a passphrase property of its srtsrc; the wrong key differs
    // from the right one.
    const QString right = QStringLiteral("passphrase=%1").arg(QLatin1String(kPassphrase));
    const QString wrong = QStringLiteral("passphrase=Estudio-8-segredo");

    // The output listens; receivers call it at once, each with its own key.
    struct Row {
        const char* name;
        const char* keyLength;
    };
    for (const Row& row : {Row{"AES-128", "16"}, Row{"AES-256", "32"}}) {
        const int port = StreamReceiver::freePort();
        engine::Renderer renderer;
        // The passphrase travels as its own argument to selectDevice, apart from the parameter
        // text.
        renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt,
                              QStringLiteral("port=%1 keylength=%2").arg(port).arg(row.keyLength),
                              QString::fromLatin1(kPassphrase));
        useFormat(renderer);
        renderer.start(source.get());
        // Three receivers call together, and only the one with the matching key may get pictures.
        StreamReceiver withKey(callerAt("127.0.0.1", port, right));
        StreamReceiver wrongKey(callerAt("127.0.0.1", port, wrong));
        StreamReceiver noKey(callerAt("127.0.0.1", port));
        EXPECT_TRUE(waitUntil([&] { return withKey.pictures() >= 10 && showsBars(withKey); }, 20000))
            << row.name << ": pictures " << withKey.pictures();
        EXPECT_TRUE(picturesFlow(withKey, 60)) << row.name;
        EXPECT_EQ(wrongKey.pictures(), 0) << row.name;
        EXPECT_EQ(noKey.pictures(), 0) << row.name;
        // Neither the current device's parameters nor its description may show the passphrase.
        const engine::DeviceEntry current = renderer.currentDevice(engine::kDeviceRenderer);
        EXPECT_FALSE(current.parameters.contains(kPassphrase)) << row.name;
        EXPECT_FALSE(current.description.contains(kPassphrase)) << row.name;
        renderer.close();
    }

    // The output calls a listening receiver: only one with the same passphrase takes the stream.
    struct CallRow {
        const char* name;
        QString receiverKey;
        bool pictures;
    };
    const CallRow calls[] = {
        {"receiver with the passphrase", right, true},
        {"receiver with another passphrase", wrong, false},
        {"receiver without one", QString(), false},
    };
    for (const CallRow& row : calls) {
        const int port = StreamReceiver::freePort();
        StreamReceiver receiver(
            QStringLiteral("srtsrc uri=srt://127.0.0.1:%1?mode=listener %2").arg(port).arg(row.receiverKey));
        ASSERT_TRUE(receiver.valid()) << row.name;
        engine::Renderer renderer;
        renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt,
                              QStringLiteral("mode=caller port=%1").arg(port),
                              QString::fromLatin1(kPassphrase));
        useFormat(renderer);
        renderer.start(source.get());
        if (row.pictures) {
            EXPECT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
                << row.name;
        } else {
            // Three seconds of pictures sent, with the connection tried again each second.
            const std::uint64_t frames = renderer.property(engine::kPropStatVideoFrames).toULongLong();
            // Frames keep counting while the call is refused, so a failed handshake does not stop
            // the output.
            EXPECT_TRUE(waitUntil(
                [&] { return renderer.property(engine::kPropStatVideoFrames).toULongLong() > frames + 90; },
                20000));
            EXPECT_EQ(receiver.pictures(), 0) << row.name;
        }
        renderer.close();
    }

    // Refusals name no passphrase either.
    engine::Renderer renderer;
    // These are refused: a passphrase given to UDP, one too short for SRT, and one containing a
    // non-ASCII character.
    const struct {
        const char* name;
        const char* device;
        QString passphrase;
    } refusals[] = {
        {"UDP carries none", engine::kRendererUdp, QString::fromLatin1(kPassphrase)},
        {"too short for SRT", engine::kRendererSrt, QStringLiteral("Estudio-7")},
        {"not typable everywhere", engine::kRendererSrt, QStringLiteral("Estúdio-7-segredo")},
    };
    for (const auto& refusal : refusals) {
        try {
            renderer.selectDevice(engine::kDeviceRenderer, refusal.device, "port=9000", refusal.passphrase);
            ADD_FAILURE() << refusal.name << ": taken";
        } catch (const engine::Error& error) {
            EXPECT_FALSE(error.message().contains(refusal.passphrase)) << refusal.name;
            // Checking the shared prefix also catches a message that repeats only part of the
            // passphrase.
            EXPECT_FALSE(error.message().contains("Estudio")) << refusal.name;
        }
    }
    gst_debug_unset_threshold_for_name("srt*");
    // Each captured terminal line containing the prefix is reported on its own, so a failure shows
    // where it appeared.
    for (const QByteArray& line : terminal.text().split('\n'))
        if (line.contains("Estudio")) ADD_FAILURE() << line.constData();
    EXPECT_FALSE(terminal.text().contains(kPassphrase));
    EXPECT_FALSE(terminal.text().contains("Estudio-8"));
}

}  // namespace
