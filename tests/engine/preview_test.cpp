/*
 * Checks the preview consumer against a running test source by grabbing its widget as an image and
 * reading pixel colours at chosen points. The Shown fixture builds a host window, hands it to the
 * preview, starts the source and then the preview. Each test first waits for a non-black picture
 * the size of the window, and only then reads pixels or changes settings. Colours are compared per
 * channel within a tolerance, so small shifts from scaling and colour conversion still pass. The
 * remaining tests drive properties, enabling, audio statistics and full-screen selection through
 * the same Preview object.
 */
#include "engine/consumers/preview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/consumers/preview_widget.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::waitUntil;

// Renders the preview's widget off screen and returns it as an image. Each call takes a fresh
// snapshot, so the polling loops below see new frames as they arrive.
QImage grabbed(engine::Preview& preview) { return preview.widget()->grab().toImage(); }

// True when red, green and blue each differ from the expected value by at most `tolerance`; alpha
// is ignored. With the default of 28, a reading of (230,250,10) matches yellow (255,255,0),
// because 25, 5 and 10 are each within it.
bool near(QColor actual, QColor expected, int tolerance = 28) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Formats a colour as "(r,g,b)" for failure messages.
std::string describe(QColor color) {
    return QStringLiteral("(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue()).toStdString();
}

// A preview in a host window of `size`, showing a running test source.
struct Shown {
    // The window is shown and given to the preview before start, so the picture has somewhere to
    // be drawn, and the source runs before the preview takes it. Members are destroyed in reverse
    // order: the preview goes first, then the host, then the source it was reading.
    explicit Shown(QSize size) : source(makeTestSource()) {
        host.resize(size);
        host.show();
        preview.setWindow(&host);
        source->start();
        preview.start(source.get());
    }
    // Waits until the painted picture is the test pattern scaled to the window (not black).
    bool waitForPicture() {
        // Fails on a grab taken before the first frame, because that grab is black at the sample
        // point. It also fails on a grab taken before a resize has been followed, because its size
        // differs from the host's.
        return waitUntil([&] {
            const QImage image = grabbed(preview);
            return image.size() == host.size() &&
                   image.pixelColor(image.width() / 2, image.height() / 3) != QColor(Qt::black);
        });
    }
    std::unique_ptr<engine::LiveSource> source;
    QWidget host;
    engine::Preview preview;
};

TEST(Preview, ShowsTheColourBars) {
    Shown shown(QSize(320, 240));
    ASSERT_TRUE(shown.waitForPicture());
    const QImage image = grabbed(shown.preview);
    // SMPTE bars at full amplitude: white, yellow, cyan, green, magenta, red, blue, left to right.
    struct Bar {
        const char* name;
        QColor colour;
    };
    const Bar bars[] = {{"white", {255, 255, 255}}, {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
                        {"green", {0, 255, 0}},     {"magenta", {255, 0, 255}}, {"red", {255, 0, 0}},
                        {"blue", {0, 0, 255}}};
    // 40% of the height lies inside the bars; at 240 rows that is row 96.
    const int y = image.height() * 4 / 10;
    for (int i = 0; i < 7; ++i) {
        // Reads the centre of bar i of seven, at (2i+1)/14 of the width. For 320 pixels, bar 0 is
        // read at x 22 and bar 6 at x 297, since 4160/14 truncates to 297.
        const QColor actual = image.pixelColor((2 * i + 1) * image.width() / 14, y);
        EXPECT_TRUE(near(actual, bars[i].colour)) << bars[i].name << " reads " << describe(actual);
    }
}

TEST(Preview, AspectRatioIsKeptWithBordersOrStretched) {
    struct Row {
        const char* name;
        const char* maintainAr;
        bool leftEdgeBlack;
    };
    // A 4:3 picture in a 2:1 window: letter-boxing leaves black at the sides, stretching fills them.
    for (const Row& row : {Row{"letter-box", "letter-box", true}, Row{"stretched", "none", false}}) {
        SCOPED_TRACE(row.name);
        Shown shown(QSize(480, 240));
        // The property changes after the fixture has started the preview, so the new mode is
        // applied to a picture that is already running.
        shown.preview.setProperty(engine::kPropMaintainAr, row.maintainAr);
        ASSERT_TRUE(shown.waitForPicture());
        // In a 480x240 window, a 4:3 letter-boxed picture is 320 wide and leaves 80 black columns
        // on each side, so x 8 is black. Stretched, x 8 falls in the first bar instead. The tight
        // tolerance of 8 keeps dark content from counting as black, and polling lets a frame drawn
        // in the new mode arrive.
        ASSERT_TRUE(waitUntil([&] {
            return near(grabbed(shown.preview).pixelColor(8, 100), Qt::black, 8) == row.leftEdgeBlack;
        })) << describe(grabbed(shown.preview).pixelColor(8, 100));
    }
}

TEST(Preview, FollowsTheWindowSize) {
    Shown shown(QSize(320, 240));
    ASSERT_TRUE(shown.waitForPicture());
    // After the resize, waitForPicture insists on a 200x150 grab, so it also proves the widget
    // followed its host.
    shown.host.resize(200, 150);
    ASSERT_TRUE(shown.waitForPicture());
    EXPECT_EQ(shown.preview.widget()->size(), QSize(200, 150));
}

TEST(Preview, SwitchesKeepThePictureRunning) {
    Shown shown(QSize(160, 120));
    ASSERT_TRUE(shown.waitForPicture());
    struct Row {
        const char* property;
        const char* value;
    };
    const Row rows[] = {{engine::kPropDeinterlace, "1"},
                        {engine::kPropMaintainAr, "none"},
                        {engine::kPropDeinterlace, "0"},
                        {engine::kPropMaintainAr, "letter-box"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.property) + "=" + row.value);
        EXPECT_TRUE(shown.preview.setProperty(row.property, row.value));
        // The frame counter is read after each switch; three more frames must follow, showing the
        // pipeline kept producing through the change.
        const std::uint64_t before = shown.preview.property(engine::kPropStatVideoFrames).toULongLong();
        ASSERT_TRUE(waitUntil([&] {
            return shown.preview.property(engine::kPropStatVideoFrames).toULongLong() >= before + 3;
        }));
        EXPECT_EQ(shown.preview.state(), engine::kStateRunning);
        // Property values read back exactly as the text that was set.
        EXPECT_EQ(shown.preview.property(row.property), row.value);
    }
}

TEST(Preview, LevelOverlayIsDrawnInItsColour) {
    Shown shown(QSize(320, 240));
    ASSERT_TRUE(shown.waitForPicture());
    // The meter needs sound to draw, so the test waits until the first audio track rises above -40
    // dB.
    ASSERT_TRUE(waitUntil([&] { return shown.source->audioTrack(0).levelDb > -40.0f; }));
    // As the main window sets it: on, per channel, at 1% from the left, blue.
    for (const char* name : {engine::kPropOverlayRms, engine::kPropOverlayRmsChannels})
        shown.preview.setProperty(name, "1");
    shown.preview.setProperty(engine::kPropOverlayRmsPosition, "0.01");
    shown.preview.setProperty(engine::kPropOverlayRmsColor, "blue");
    // The -20 dB tone fills two thirds of the bar, which ends at 80% of the height.
    const QPoint inBar(3 + 1, 240 * 8 / 10 - 10);
    EXPECT_EQ(grabbed(shown.preview).pixelColor(inBar), QColor(Qt::blue));

    shown.preview.setProperty(engine::kPropOverlayRms, "0");
    // Turning off only the main switch removes the overlay, even though the channel, position and
    // colour settings stay set.
    EXPECT_NE(grabbed(shown.preview).pixelColor(inBar), QColor(Qt::blue));
}

TEST(Preview, SoundWithoutAnOutputDeviceStillRuns) {
    struct Row {
        const char* name;
        int audioCode;
    };
    // Beyond stereo the first two channels go to the speakers (or the null sink on a machine without).
    for (const Row& row :
         {Row{"stereo", engine::kAudio48k16Stereo}, Row{"16 channels", engine::kAudio48k32Ch16}}) {
        SCOPED_TRACE(row.name);
        // This preview never gets a window, so only its audio path and state are examined.
        auto source = makeTestSource(engine::kVideoQvga2997, row.audioCode);
        engine::Preview preview;
        source->start();
        preview.start(source.get());
        // Both flags on: audioEnabled must then report true whether or not the machine has a sound
        // device.
        preview.enable("", true, true);
        EXPECT_TRUE(preview.audioEnabled());
        ASSERT_TRUE(
            waitUntil([&] { return preview.property(engine::kPropStatAudioBuffers).toULongLong() > 5; }));
        EXPECT_EQ(preview.state(), engine::kStateRunning);
    }
    // Whether a system output exists is printed rather than asserted, so the result is the same on
    // machines with and without one.
    std::printf("system audio output: %s\n", engine::Preview::audioOutputAvailable() ? "yes" : "none");
}

TEST(Preview, VideoOffShowsBlack) {
    Shown shown(QSize(160, 120));
    ASSERT_TRUE(shown.waitForPicture());
    // With both flags off, videoEnabled turns false and a point inside the former picture reads
    // exact black.
    shown.preview.enable("", false, false);
    EXPECT_FALSE(shown.preview.videoEnabled());
    EXPECT_EQ(grabbed(shown.preview).pixelColor(80, 40), QColor(Qt::black));
}

TEST(Preview, FullScreenOnAnExistingScreenOnly) {
    engine::Preview preview;
    // An index of 99 throws engine::Error and leaves the preview windowed; screen 0 must exist on
    // the test machine for the next call to succeed.
    EXPECT_THROW(preview.setFullScreen("", true, 99), engine::Error);
    EXPECT_FALSE(preview.isFullScreen());
    preview.setFullScreen("", true, 0);
    EXPECT_TRUE(preview.isFullScreen());
    preview.setFullScreen("", false, 0);
    EXPECT_FALSE(preview.isFullScreen());
}

}  // namespace
