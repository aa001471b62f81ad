// The renderer's network outputs on loopback: the address and port parameters, live pictures and
// sound received by a GStreamer pipeline, a move to another source seen in the pictures, SRT as
// listener and as caller, and a receiver that goes away and comes back.

#include "engine/consumers/stream_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "engine/consumers/renderer.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "support/stream_receiver.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine::StreamTarget;
using testing_support::StreamReceiver;
using testing_support::waitUntil;

// The live test pattern's first bar is grey (75 % white); the black background of the player is not.
bool showsBars(const StreamReceiver& receiver) {
    const QColor bar = receiver.colourAt(1.0 / 14, 0.3);
    return bar.isValid() && bar.red() > 140 && bar.green() > 140 && bar.blue() > 140;
}
bool showsBlack(const StreamReceiver& receiver) {
    const QColor left = receiver.colourAt(1.0 / 14, 0.3);
    const QColor right = receiver.colourAt(13.0 / 14, 0.3);
    return left.isValid() && left.value() < 40 && right.value() < 40;
}

// Pictures keep coming: more than `margin` beyond those counted now.
bool picturesFlow(const StreamReceiver& receiver, int margin = 10, int timeoutMs = 15000) {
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
    const Row rows[] = {
        {"UDP defaults", P::Udp, "", "address=127.0.0.1 port=5004"},
        {"SRT defaults", P::Srt, "", "mode=listener port=8888"},
        {"UDP address and port", P::Udp, "address=239.1.1.1 port=1234", "address=239.1.1.1 port=1234"},
        {"commas and semicolons", P::Udp, "port=1234,address=localhost;bitrate=800",
         "address=localhost port=1234 bitrate=800"},
        {"SRT caller defaults to this machine", P::Srt, "mode=caller port=9000",
         "mode=caller address=127.0.0.1 port=9000"},
        {"SRT latency", P::Srt, "latency=400", "mode=listener port=8888 latency=400"},
        {"port zero", P::Udp, "port=0", nullptr},
        {"port too large", P::Udp, "port=70000", nullptr},
        {"port not a number", P::Udp, "port=abc", nullptr},
        {"address with options", P::Srt, "mode=caller address=1.2.3.4?passphrase=x", nullptr},
        {"address with a blank quoted", P::Udp, "address=\"a b\"", nullptr},
        {"mode is SRT's", P::Udp, "mode=caller", nullptr},
        {"unknown mode", P::Srt, "mode=rendezvous", nullptr},
        {"unknown key", P::Udp, "ttl=4", nullptr},
        {"no value", P::Udp, "port", nullptr},
        {"UDP needs an address", P::Udp, "address=", nullptr},
    };
    for (const Row& row : rows) {
        if (row.expected == nullptr) {
            EXPECT_THROW(StreamTarget::parse(row.protocol, row.text), engine::Error) << row.name;
            continue;
        }
        const StreamTarget target = StreamTarget::parse(row.protocol, row.text);
        EXPECT_EQ(target.text(), row.expected) << row.name;
        EXPECT_EQ(StreamTarget::parse(row.protocol, target.text()).text(), row.expected) << row.name;
    }
}

TEST(StreamOutput, NetworkOutputsAreListedWithTheirDefaults) {
    qunsetenv(engine::kEnvRenderers);
    engine::Renderer renderer;
    QStringList names;
    for (int i = 0; i < renderer.deviceCount(engine::kDeviceRenderer); ++i) {
        const engine::DeviceEntry entry = renderer.deviceAt(engine::kDeviceRenderer, i);
        names << entry.name;
        if (entry.name == engine::kRendererUdp) {
            EXPECT_EQ(entry.parameters, "address=127.0.0.1 port=5004");
        } else if (entry.name == engine::kRendererSrt) {
            EXPECT_EQ(entry.parameters, "mode=listener port=8888");
        }
    }
    EXPECT_TRUE(names.contains(engine::kRendererUdp));
    EXPECT_TRUE(names.contains(engine::kRendererSrt));
    // Parameters are checked at the choice; a refused text leaves the choice as it was.
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, "port=6000");
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).parameters, "address=127.0.0.1 port=6000");
    EXPECT_THROW(renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt, "port=-1"), engine::Error);
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).name, engine::kRendererUdp);
    // Chosen again without parameters, a device is back on its defaults.
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp);
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).parameters, "address=127.0.0.1 port=5004");
}

TEST(StreamOutput, UdpCarriesTheLiveSourceThenThePlayer) {
    const int port = StreamReceiver::freePort();
    StreamReceiver receiver(QStringLiteral("udpsrc port=%1").arg(port));
    ASSERT_TRUE(receiver.valid());

    auto source = engine_testing::makeTestSource();
    source->start();
    engine::Player player;
    player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
    player.setBackground(QString());  // black
    player.play();

    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp, QStringLiteral("port=%1").arg(port));
    useFormat(renderer);
    renderer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
        << "pictures: " << receiver.pictures();
    EXPECT_TRUE(waitUntil([&] { return receiver.sounds() > 0; }, 10000));
    EXPECT_GT(renderer.property(engine::kPropStatBytesSent).toLongLong(), 0);

    // The same output moved to the player: its (black) picture replaces the bars.
    renderer.start(&player);
    EXPECT_TRUE(waitUntil([&] { return showsBlack(receiver); }, 20000));
    EXPECT_TRUE(picturesFlow(receiver));

    // Closed, nothing more arrives; the producers go on.
    renderer.close();
    // At most what was already on the way still lands.
    const int atClose = receiver.pictures();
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
        const QString receiverSource = QStringLiteral("srtsrc uri=%1").arg(QString::fromLatin1(row.receiverUri).arg(port));
        engine::Renderer renderer;
        renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererSrt,
                              QStringLiteral("mode=%1 port=%2").arg(row.outputMode).arg(port));
        useFormat(renderer);
        // The output starts before anyone receives it.
        renderer.start(source.get());
        {
            StreamReceiver receiver(receiverSource);
            ASSERT_TRUE(receiver.valid()) << row.name;
            EXPECT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
                << row.name << ": pictures " << receiver.pictures();
        }
        // The receiver has gone; the output keeps running.
        const std::uint64_t frames = renderer.property(engine::kPropStatVideoFrames).toULongLong();
        EXPECT_TRUE(waitUntil(
            [&] { return renderer.property(engine::kPropStatVideoFrames).toULongLong() > frames + 60; }, 10000))
            << row.name;
        EXPECT_EQ(renderer.state(), engine::kStateRunning) << row.name;
        {
            StreamReceiver receiver(receiverSource);
            EXPECT_TRUE(waitUntil([&] { return receiver.pictures() >= 10 && showsBars(receiver); }, 20000))
                << row.name << ": after the return, pictures " << receiver.pictures();
        }
        renderer.close();
    }
}

TEST(StreamOutput, StartedAndClosedManyTimesLeavesNoDescriptorBehind) {
    const auto openDescriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    auto source = engine_testing::makeTestSource();
    source->start();
    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererUdp,
                          QStringLiteral("port=%1").arg(StreamReceiver::freePort()));
    useFormat(renderer);
    // Once first, so that what GStreamer keeps for the rest of the process is open already.
    renderer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return renderer.property(engine::kPropStatBytesSent).toLongLong() > 0; }));
    renderer.close();
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 40; ++i) {
        renderer.start(source.get());
        renderer.close();
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(source->state(), engine::kStateRunning);
}

}  // namespace
