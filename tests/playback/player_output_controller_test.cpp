// The player picture's switches and the output device on a real desk (live test pattern, player,
// previews offscreen, renderer): the overlay texts, captions carried by a recorded clip drawn on the
// player's picture, the waveform over the player's picture, the output to the network on the live
// input and on the player, and the failure path of the output box.

#include "playback/player_output_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/desk.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/preview_widget.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"
#include "shell/radio_group.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/stream_receiver.h"
#include "support/test_desk.h"
#include "support/wait.h"

using testing_support::StreamReceiver;
using testing_support::waitUntil;

namespace {

// Four seconds of one flat colour with a loud tone, or with silence.
bool makeColourClip(const QString& path, const char* colour, bool tone) {
    const QString audio = tone ? QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=4,volume=6")
                               : QStringLiteral("anullsrc=r=48000:cl=stereo");
    const testing_support::ToolRun run = testing_support::runTool(
        "ffmpeg", {"-v",       "error",
                   "-nostdin", "-y",
                   "-f",       "lavfi",
                   "-i",       QStringLiteral("color=c=%1:size=160x120:rate=25:duration=4").arg(colour),
                   "-f",       "lavfi",
                   "-i",       audio,
                   "-t",       "4",
                   "-c:v",     "mpeg4",
                   "-q:v",     "3",
                   "-c:a",     "pcm_s16le",
                   path});
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

class PlayerOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < desk.renderer().deviceCount(engine::kDeviceRenderer); ++i)
            settings.ComboBoxRenderer()->addItem(desk.renderer().deviceAt(engine::kDeviceRenderer, i).name);
        controller = std::make_unique<playback::PlayerOutputController>(desk, &panel, &settings,
                                                                        &testDesk.playerPicture);
    }
    void TearDown() override {
        controller.reset();
        desk.renderer().close();
    }

    QImage picture() { return desk.previewPlay().widget()->grab().toImage(); }
    void chooseDevice(const QString& name) {
        settings.ComboBoxRenderer()->setCurrentIndex(settings.ComboBoxRenderer()->findText(name));
    }
    QString media(const QString& name) { return folder.filePath(name); }

    QTemporaryDir folder{
        QDir(qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath())).filePath("out-XXXXXX")};
    testing_support::ScriptedDialogs dialogs;
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    playback::PlayerPanel panel;
    playback::PlayerSettingsGroup settings;
    std::unique_ptr<playback::PlayerOutputController> controller;
};

TEST_F(PlayerOutputTest, SwitchesSetTheirTextsOnThePreviewAndThePlayer) {
    engine::Preview& preview = desk.previewPlay();
    struct Row {
        const char* name;
        QCheckBox* box;
        const engine::Object* object;
        const char* property;
        const char* ticked;
        const char* unticked;
    };
    const Row rows[] = {
        {"VU", panel.ChkVUPLAY(), &preview, engine::kPropOverlayRms, "1", "0"},
        {"AR", settings.CheckBoxARPlay(), &preview, engine::kPropMaintainAr, "letter-box", "none"},
        {"Deinterlace", settings.CheckBoxDeinterlacePlay(), &preview, engine::kPropDeinterlace, "1", "0"},
        {"Audio WaveForm", settings.ChKWavePlay(), &desk.player(), engine::kPropOverlayWaveform, "1", "0"},
    };
    for (const Row& row : rows) {
        for (bool tick : {!row.box->isChecked(), row.box->isChecked()}) {
            row.box->setChecked(tick);
            EXPECT_EQ(row.object->property(row.property), tick ? row.ticked : row.unticked) << row.name;
        }
    }
    // "VU" sends the same text to the bars of the track and of the channels, then where and in which
    // colour they are drawn.
    for (bool tick : {true, false}) {
        panel.ChkVUPLAY()->setChecked(tick);
        EXPECT_EQ(preview.property(engine::kPropOverlayRmsChannels),
                  preview.property(engine::kPropOverlayRms));
        EXPECT_EQ(preview.property(engine::kPropOverlayRmsPosition), "0.01");
        EXPECT_EQ(preview.property(engine::kPropOverlayRmsColor), "blue");
    }
    // The waveform is the player's, not the preview's.
    EXPECT_TRUE(preview.property(engine::kPropOverlayWaveform).isEmpty());

    // One handler for both preview boxes; nothing is stored.
    struct Media {
        bool video, audio;
    };
    for (const Media m : {Media{true, true}, Media{false, true}, Media{false, false}, Media{true, false}}) {
        settings.checkBoxVideoPlay()->setChecked(m.video);
        settings.checkBoxAudioPlay()->setChecked(m.audio);
        EXPECT_EQ(preview.videoEnabled(), m.video);
        EXPECT_EQ(preview.audioEnabled(), m.audio);
    }
}

TEST_F(PlayerOutputTest, DoubleClickShowsThePlayerFullScreen) {
    QTest::mouseDClick(&testDesk.playerPicture, Qt::LeftButton);
    EXPECT_TRUE(desk.previewPlay().isFullScreen());
    EXPECT_FALSE(desk.previewRec().isFullScreen());
    // Esc on the full-screen picture ends it.
    QWidget* fullScreen = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<engine::PreviewWidget*>(widget) != nullptr && widget->isVisible())
            fullScreen = widget;
    ASSERT_NE(fullScreen, nullptr);
    QTest::keyClick(fullScreen, Qt::Key_Escape);
    EXPECT_FALSE(desk.previewPlay().isFullScreen());
}

TEST_F(PlayerOutputTest, CaptionsOfARecordingShowOnThePlayersPictureOnlyWithCc) {
    // A recording of the live test pattern, which carries captions.
    const QString clip = media("captions.mp4");
    engine::Writer& writer = desk.recordingWriter();
    writer.setOutput(clip, QString());
    writer.start(&desk.liveSource());
    ASSERT_TRUE(
        waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() >= 5.0; }, 30000));
    writer.close();
    desk.liveSource().close();

    engine::Player& player = desk.player();
    player.remove(0, -1);
    player.add(clip);
    ASSERT_TRUE(player.play());
    panel.CheckBoxCCPLAY()->setChecked(true);
    std::weak_ptr<engine::ClosedCaptionDisplay> first = controller->closedCaptions();
    ASSERT_FALSE(first.expired());
    ASSERT_TRUE(waitUntil(
        [&] { return controller->closedCaptions()->captionText().startsWith("Test caption 00:00:0"); },
        15000))
        << "caption: " << controller->closedCaptions()->captionText().toStdString();
    // Held still, the picture with and without the caption can be compared. A paused player's picture
    // may still change once: the frame it holds comes when its pipeline has paused, later on a busy
    // machine. So the caption is taken off and put back until the pictures before and after are the
    // same; then the picture held still between them and the caption is the only difference.
    player.pause();
    QImage withCaption;
    QImage without;
    ASSERT_TRUE(waitUntil(
        [&] {
            withCaption = picture();
            panel.CheckBoxCCPLAY()->setChecked(false);
            without = picture();
            panel.CheckBoxCCPLAY()->setChecked(true);
            return picture() == withCaption;
        },
        10000));

    panel.CheckBoxCCPLAY()->setChecked(false);
    EXPECT_FALSE(controller->closedCaptions());
    EXPECT_TRUE(first.expired()) << "the display is released when CC is unticked";
    int differing = 0;
    int differingLow = 0;
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            if (without.pixel(x, y) != withCaption.pixel(x, y)) {
                ++differing;
                if (y > without.height() / 2) ++differingLow;
            }
    // The caption box: a band of the lower half of the picture.
    EXPECT_GT(differing, without.width() * without.height() / 50);
    EXPECT_EQ(differingLow, differing);

    // Ticked again: a new display, which shows the caption on air at once.
    panel.CheckBoxCCPLAY()->setChecked(true);
    ASSERT_TRUE(controller->closedCaptions());
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(controller->closedCaptions()->captionText().startsWith("Test caption"));
    EXPECT_NE(picture(), without);
}

// Light green of the trace over the clip's blue.
int tracePixels(const QImage& image) {
    int count = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 150 && c.blue() < 150) ++count;
        }
    return count;
}

TEST_F(PlayerOutputTest, WaveformChangesThePictureWhileSoundPlaysOnly) {
    desk.liveSource().close();
    struct Row {
        const char* name;
        bool tone;
        bool waveform;
        bool drawn;
    };
    const Row rows[] = {
        {"tone, waveform on", true, true, true},
        {"tone, waveform off", true, false, false},
        {"silence, waveform on", false, true, false},
    };
    engine::Player& player = desk.player();
    for (const Row& row : rows) {
        const QString clip = media(row.tone ? "tone.mkv" : "silence.mkv");
        if (!QFile::exists(clip)) {
            ASSERT_TRUE(makeColourClip(clip, "blue", row.tone)) << row.name;
        }
        settings.ChKWavePlay()->setChecked(row.waveform);
        player.remove(0, -1);
        player.add(clip);
        ASSERT_TRUE(player.play()) << row.name;
        // Pictures of the clip (blue) have reached the preview.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage image = picture();
                return image.pixelColor(image.width() / 2, image.height() / 4).blue() > 150;
            },
            10000))
            << row.name;
        const bool drawn = waitUntil([&] { return tracePixels(picture()) > 50; }, row.drawn ? 5000 : 1500);
        EXPECT_EQ(drawn, row.drawn) << row.name;
        player.stop();
        // The colour bars of the stopped player replace the clip's last picture before the next row.
        ASSERT_TRUE(waitUntil([&] {
            const QImage image = picture();
            return image.pixelColor(image.width() / 2, image.height() / 4).blue() < 100;
        }));
    }
    settings.ChKWavePlay()->setChecked(false);
}

TEST_F(PlayerOutputTest, UdpOutputCarriesTheLiveInputThenThePlayer) {
    // The output's defaults: 127.0.0.1 port 5004.
    StreamReceiver receiver(QStringLiteral("udpsrc port=5004"));
    ASSERT_TRUE(receiver.valid());
    const QString clip = media("red.mkv");
    ASSERT_TRUE(makeColourClip(clip, "red", true));
    engine::Player& player = desk.player();
    player.add(clip);
    player.setProperty(engine::kPropLoop, "true");
    player.play();

    chooseDevice(engine::kRendererUdp);
    settings.checkBoxOutput()->setChecked(true);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(desk.renderer().property(engine::kPropRateControl), "true");
    // The live test pattern: a grey first bar.
    const auto liveBars = [&] {
        const QColor c = receiver.colourAt(1.0 / 14, 0.3);
        return c.isValid() && c.red() > 140 && c.green() > 140 && c.blue() > 140;
    };
    const auto playerRed = [&] {
        const QColor c = receiver.colourAt(0.5, 0.5);
        return c.isValid() && c.red() > 150 && c.green() < 80 && c.blue() < 80;
    };
    ASSERT_TRUE(waitUntil([&] { return receiver.pictures() > 10 && liveBars(); }, 20000));

    settings.RGDeviceInput()->setItemIndex(1);  // "PlayOut"
    EXPECT_TRUE(settings.checkBoxOutput()->isChecked());
    EXPECT_TRUE(waitUntil(playerRed, 20000));
    settings.RGDeviceInput()->setItemIndex(0);  // "Input" again
    EXPECT_TRUE(waitUntil(liveBars, 20000));

    settings.checkBoxOutput()->setChecked(false);
    EXPECT_EQ(desk.renderer().state(), engine::kStateClosed);
    const int atClose = receiver.pictures();
    EXPECT_FALSE(waitUntil([&] { return receiver.pictures() > atClose + 5; }, 2000));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PlayerOutputTest, AFailedStartWarnsDisablesTheBoxAndASourceChoiceTriesAgain) {
    // A card that was in the list and is gone by the time the output starts.
    settings.ComboBoxRenderer()->addItem("Card 2 (removed)");
    chooseDevice("Card 2 (removed)");
    settings.checkBoxOutput()->setChecked(true);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const auto warning = dialogs.messages().first();
    EXPECT_EQ(warning.title, "VARNEL-2020");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.text,
              "Can't initiate output to Decklink: \r\nThere is no output device named \"Card 2 (removed)\".");
    EXPECT_TRUE(settings.checkBoxOutput()->isChecked());
    EXPECT_FALSE(settings.checkBoxOutput()->isEnabled());
    EXPECT_EQ(desk.renderer().state(), engine::kStateClosed);

    // A choice of source tries again, disabled box and all: failing again warns again.
    settings.RGDeviceInput()->setItemIndex(1);
    EXPECT_EQ(dialogs.messages().size(), 2);
    // Then with a device that works: the output runs and the box stays disabled.
    chooseDevice(engine::kRendererNull);
    settings.RGDeviceInput()->setItemIndex(0);
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(desk.renderer().state(), engine::kStateRunning);
    EXPECT_TRUE(settings.checkBoxOutput()->isChecked());
    EXPECT_FALSE(settings.checkBoxOutput()->isEnabled());
    EXPECT_TRUE(
        waitUntil([&] { return desk.renderer().property(engine::kPropStatVideoFrames).toInt() > 5; }));
}

TEST_F(PlayerOutputTest, ChoosingASourceWithTheOutputOffSwitchesItOn) {
    chooseDevice(engine::kRendererNull);
    ASSERT_FALSE(settings.checkBoxOutput()->isChecked());
    settings.RGDeviceInput()->setItemIndex(1);
    EXPECT_TRUE(settings.checkBoxOutput()->isChecked());
    EXPECT_EQ(desk.renderer().state(), engine::kStateRunning);
    EXPECT_TRUE(
        waitUntil([&] { return desk.renderer().property(engine::kPropStatVideoFrames).toInt() > 5; }));
    // With nothing in the list, the start fails at the choice of the device.
    settings.ComboBoxRenderer()->clear();
    settings.RGDeviceInput()->setItemIndex(0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().text.startsWith("Can't initiate output to Decklink: \r\n"));
    EXPECT_FALSE(settings.checkBoxOutput()->isEnabled());
}

}  // namespace
