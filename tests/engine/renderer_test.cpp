// The output renderer: its device list (built-in outputs, the list seam for tests), starting on a
// producer and closing without disturbing it or its previews, moving to another source, formats and
// rate control, and the errors the operator sees.

#include "engine/consumers/renderer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "engine/captions/closed_caption_display.h"
#include "engine/consumers/preview.h"
#include "engine/core/error.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::waitUntil;

// Reads the video frame counter from the stats property of any engine object; it is used for
// renderers and previews alike.
std::uint64_t framesOf(const engine::Object& object) {
    return object.property(engine::kPropStatVideoFrames).toULongLong();
}

// Collects every renderer device name in list order, querying indexes 0 to deviceCount-1.
QStringList namesOf(const engine::Renderer& renderer) {
    QStringList names;
    for (int i = 0; i < renderer.deviceCount(engine::kDeviceRenderer); ++i)
        names << renderer.deviceAt(engine::kDeviceRenderer, i).name;
    return names;
}

// Sets or clears an environment variable for the life of the scope.
class ScopedEnv {
public:
    // An empty optional unsets the variable; a present value sets it, even an empty array. This
    // lets tests tell "not set" apart from "set and empty".
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    // Always unsets on exit rather than restoring an earlier value, so a variable set before the
    // scope is gone afterwards.
    ~ScopedEnv() { qunsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive this object.
    const char* name_;
};

// A null output in the test source's small format.
void useNullOutput(engine::Renderer& renderer) {
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererNull, QString());
    renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
}

TEST(Renderer, BuiltInOutputsAreAlwaysListedAfterTheCards) {
    // Both variables are cleared, so the list holds the machine's cards followed by the built-in
    // outputs.
    ScopedEnv clearList(engine::kEnvRenderers, std::nullopt);
    ScopedEnv clearExtra(engine::kEnvExtraRenderers, std::nullopt);
    engine::Renderer renderer;
    const QStringList names = namesOf(renderer);
    ASSERT_GE(names.size(), 4);
    // The last four entries are the built-ins in this fixed order; with no card present, the list
    // is exactly these four.
    EXPECT_EQ(names.mid(names.size() - 4), QStringList({"Screen", "UDP MPEG-TS", "SRT", "Null output"}));
    // WebRTC appears only when the environment names it, as the next test shows.
    EXPECT_FALSE(names.contains("WebRTC"));
    // The current device defaults to the first entry, so a card is chosen when present and Screen
    // otherwise.
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).name, names.first());
    EXPECT_FALSE(renderer.deviceAt(engine::kDeviceRenderer, 0).description.isEmpty());
    // An unknown device type yields a count of zero rather than an error.
    EXPECT_EQ(renderer.deviceCount("video"), 0);
    // Valid indexes run from 0 to size-1; both size and -1 throw.
    EXPECT_THROW(renderer.deviceAt(engine::kDeviceRenderer, static_cast<int>(names.size())), engine::Error);
    EXPECT_THROW(renderer.deviceAt(engine::kDeviceRenderer, -1), engine::Error);
    // Rate control defaults to "true".
    EXPECT_EQ(renderer.property(engine::kPropRateControl), "true");
}

TEST(Renderer, EnvironmentShapesTheListForTests) {
    struct Row {
        const char* name;
        std::optional<QByteArray> list;
        std::optional<QByteArray> extra;
        QStringList expectedTail;  // the whole list when `list` is set
    };
    // Extras are appended after the built-ins, while an exact list replaces the whole list,
    // built-ins included. Extras still follow an exact list. A repeated name gets " #2", and a
    // list that is set but empty leaves no device at all.
    const Row rows[] = {
        {"extra outputs after the built-ins",
         std::nullopt,
         "Desk A,Desk B",
         {"Screen", "UDP MPEG-TS", "SRT", "Null output", "Desk A", "Desk B"}},
        {"exact list", "Card 1,WebRTC,Card 3", std::nullopt, {"Card 1", "WebRTC", "Card 3"}},
        {"exact list and extras", "One", "Two", {"One", "Two"}},
        {"repeated names made unique", "Out,Out", std::nullopt, {"Out", "Out #2"}},
        {"set and empty: no output", "", std::nullopt, {}},
    };
    for (const Row& row : rows) {
        ScopedEnv list(engine::kEnvRenderers, row.list);
        ScopedEnv extra(engine::kEnvExtraRenderers, row.extra);
        engine::Renderer renderer;
        const QStringList names = namesOf(renderer);
        // An exact list is compared whole. Otherwise only the tail is compared, since cards on the
        // machine may come first; the first row compares the last six names.
        if (row.list)
            EXPECT_EQ(names, row.expectedTail) << row.name;
        else
            EXPECT_EQ(names.mid(names.size() - row.expectedTail.size()), row.expectedTail) << row.name;
    }
}

TEST(Renderer, ExtraOutputsCarryMedia) {
    // WebRTC is a device only because the exact list names it. Three frames through it show that a
    // listed extra output carries real media.
    ScopedEnv list(engine::kEnvRenderers, QByteArray("Card 1,WebRTC"));
    auto source = makeTestSource();
    source->start();
    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, "WebRTC");
    renderer.start(source.get());
    EXPECT_TRUE(waitUntil([&] { return framesOf(renderer) >= 3; }));
    renderer.close();
}

TEST(Renderer, NullOutputRunsBesideThePreviewAndClosesAlone) {
    // The renderer shares its source with a preview already running on it, so closing the renderer
    // can be checked against the preview.
    engine_testing::PreviewedTestSource live;
    auto& source = live.source;
    engine::Preview& preview = live.preview;

    engine::Renderer renderer;
    useNullOutput(renderer);
    renderer.setProperty(engine::kPropRateControl, "true");
    renderer.start(source.get());
    EXPECT_EQ(renderer.state(), engine::kStateRunning);
    ASSERT_TRUE(waitUntil([&] { return framesOf(renderer) >= 10; }));
    // Audio buffers are counted as well, so the null output takes both sound and picture.
    EXPECT_TRUE(waitUntil([&] { return renderer.property(engine::kPropStatAudioBuffers).toInt() > 0; }));

    renderer.close();
    EXPECT_EQ(renderer.state(), engine::kStateClosed);
    // After close, the preview advances ten more frames while the renderer's count stays at
    // atClose; the source and preview are both still running.
    const std::uint64_t atClose = framesOf(renderer);
    const std::uint64_t previewAtClose = framesOf(preview);
    ASSERT_TRUE(waitUntil([&] { return framesOf(preview) >= previewAtClose + 10; }));
    EXPECT_EQ(framesOf(renderer), atClose);
    EXPECT_EQ(source->state(), engine::kStateRunning);
    EXPECT_EQ(preview.state(), engine::kStateRunning);

    // Started again, it runs from a fresh count.
    renderer.start(source.get());
    // The upper bound shows the count restarted. Had it carried on from the first run, it would
    // already stand at atClose or more.
    EXPECT_TRUE(waitUntil([&] { return framesOf(renderer) >= 5 && framesOf(renderer) < atClose + 5; }));
}

TEST(Renderer, StartOnAnotherSourceMovesTheOutput) {
    auto first = makeTestSource();
    auto second = makeTestSource();
    first->start();
    second->start();
    engine::Renderer renderer;
    useNullOutput(renderer);
    renderer.start(first.get());
    ASSERT_TRUE(waitUntil([&] { return framesOf(renderer) >= 5; }));

    // Calling start again while running moves the output to the second source without a close in
    // between.
    renderer.start(second.get());
    EXPECT_EQ(renderer.state(), engine::kStateRunning);
    // Once the first source is gone, frames still come: they are the second's.
    first->close();
    const std::uint64_t before = framesOf(renderer);
    EXPECT_TRUE(waitUntil([&] { return framesOf(renderer) >= before + 10; }));
    EXPECT_EQ(second->state(), engine::kStateRunning);
}

TEST(Renderer, ChangesWhileRunningRestartTheOutput) {
    auto source = makeTestSource();
    source->start();
    engine::Renderer renderer;
    useNullOutput(renderer);
    renderer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return framesOf(renderer) >= 5; }));

    struct Row {
        const char* name;
        std::function<void()> change;
    };
    // Each change is made while the output runs. Choosing the device that is already current also
    // counts as a change.
    const Row rows[] = {
        {"rate control off", [&] { EXPECT_TRUE(renderer.setProperty(engine::kPropRateControl, "false")); }},
        {"another video format",
         [&] {
             renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoVga30));
         }},
        {"another audio format",
         [&] {
             renderer.setAudioFormat(engine::kSideOutput,
                                     *engine::audioFormatByCode(engine::kAudio48k16Mono));
         }},
        {"the device chosen again",
         [&] { renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererNull); }},
    };
    for (const Row& row : rows) {
        // Read straight after the change: a count below 5, where it was at least 5 before, shows
        // the output was rebuilt.
        row.change();
        EXPECT_EQ(renderer.state(), engine::kStateRunning) << row.name;
        // A restart counts from zero again.
        EXPECT_LT(framesOf(renderer), 5u) << row.name;
        EXPECT_TRUE(waitUntil([&] { return framesOf(renderer) >= 5; })) << row.name;
    }
    int index = -1;
    // Besides returning the format, currentVideoFormat writes its position in the table through
    // the pointer.
    EXPECT_EQ(renderer.currentVideoFormat(engine::kSideOutput, &index).code, engine::kVideoVga30);
    EXPECT_GE(index, 0);
    EXPECT_EQ(renderer.currentAudioFormat(engine::kSideOutput).code, engine::kAudio48k16Mono);
}

TEST(Renderer, ScreenOutputFillsItsMonitor) {
    ScopedEnv clearList(engine::kEnvRenderers, std::nullopt);
    auto source = makeTestSource();
    source->start();
    engine::Renderer renderer;
    const engine::DeviceEntry screen = renderer.deviceAt(engine::kDeviceRenderer, 0);
    EXPECT_EQ(screen.name, "Screen");  // the primary monitor, first when the machine has no card
    EXPECT_TRUE(screen.description.contains(QGuiApplication::primaryScreen()->name()));
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererScreen);
    renderer.start(source.get());
    EXPECT_TRUE(waitUntil([&] { return framesOf(renderer) >= 5; }));
    // Looks for any visible top-level widget that covers exactly the primary screen's geometry,
    // which marks the full-screen output window.
    const auto shownFullScreen = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->geometry() == QGuiApplication::primaryScreen()->geometry())
                return true;
        return false;
    };
    EXPECT_TRUE(shownFullScreen());
    renderer.close();
    // After close, no such window remains, while the source keeps running.
    EXPECT_FALSE(shownFullScreen());
    EXPECT_EQ(source->state(), engine::kStateRunning);
}

// Only "true", "false", "1" and "0" are accepted. Each row first resets the value to "true", so a
// refused value can be checked to have left "true" in place.
TEST(Renderer, RateControlTakesOnlyTruthValues) {
    engine::Renderer renderer;
    const struct {
        const char* value;
        bool accepted;
    } rows[] = {{"true", true}, {"false", true}, {"1", true}, {"0", true}, {"fast", false}, {"", false}};
    for (const auto& row : rows) {
        renderer.setProperty(engine::kPropRateControl, "true");
        EXPECT_EQ(renderer.setProperty(engine::kPropRateControl, row.value), row.accepted) << row.value;
        // Accepted values are kept as given: "1" reads back as "1", not as "true".
        EXPECT_EQ(renderer.property(engine::kPropRateControl), row.accepted ? row.value : "true")
            << row.value;
    }
}

TEST(Renderer, OutputFormatsComeFromTheTable) {
    engine::Renderer renderer;
    renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererNull);
    // The null output offers no input-side formats, while its output side lists the whole format
    // table.
    EXPECT_EQ(renderer.videoFormatCount(engine::kSideInput), 0);
    EXPECT_EQ(renderer.audioFormatCount(engine::kSideInput), 0);
    ASSERT_EQ(renderer.videoFormatCount(engine::kSideOutput),
              static_cast<int>(engine::videoFormatTable().size()));
    ASSERT_EQ(renderer.audioFormatCount(engine::kSideOutput),
              static_cast<int>(engine::audioFormatTable().size()));
    // Set by position, as the program does with its stored indexes.
    for (int i : {0, 7, renderer.videoFormatCount(engine::kSideOutput) - 1}) {
        renderer.setVideoFormat(engine::kSideOutput, renderer.videoFormatAt(engine::kSideOutput, i));
        int index = -1;
        renderer.currentVideoFormat(engine::kSideOutput, &index);
        EXPECT_EQ(index, i);
    }
    // An index of -1 or 99, setting a format on the input side, and a format whose code 9999 is
    // not in the table all throw.
    EXPECT_THROW(renderer.videoFormatAt(engine::kSideOutput, -1), engine::Error);
    EXPECT_THROW(renderer.audioFormatAt(engine::kSideOutput, 99), engine::Error);
    EXPECT_THROW(renderer.setVideoFormat(engine::kSideInput, engine::videoFormatTable().front()),
                 engine::Error);
    engine::VideoFormat unknown;
    unknown.code = 9999;
    EXPECT_THROW(renderer.setVideoFormat(engine::kSideOutput, unknown), engine::Error);
}

TEST(Renderer, RefusalsAreReadableSentences) {
    auto source = makeTestSource();
    // A closed caption display is an engine object but not a producer, so starting on it must
    // fail.
    engine::ClosedCaptionDisplay notAProducer;
    engine::Renderer renderer;
    useNullOutput(renderer);
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* phrase;
    };
    const Row rows[] = {
        {"unknown device", [&] { renderer.selectDevice(engine::kDeviceRenderer, "Decklink 9", QString()); },
         "There is no output device named \"Decklink 9\"."},
        {"wrong device type", [&] { renderer.selectDevice("video", engine::kRendererNull); }, "not a kind"},
        {"parameters", [&] { renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererNull, "x=1"); },
         "takes no parameters"},
        {"no source", [&] { renderer.start(nullptr); }, "needs a source"},
        {"not a producer", [&] { renderer.start(&notAProducer); }, "could not start"},
    };
    // Each call must throw engine::Error whose message contains the row's phrase; a call that
    // returns normally is a failure.
    for (const Row& row : rows) {
        try {
            row.call();
            ADD_FAILURE() << row.name << ": no error";
        } catch (const engine::Error& error) {
            EXPECT_TRUE(error.message().contains(row.phrase)) << row.name << ": " << error.what();
        }
    }
    // After every refusal the renderer is still closed and the null output is still chosen, so
    // failed calls leave earlier choices untouched.
    EXPECT_EQ(renderer.state(), engine::kStateClosed);
    EXPECT_EQ(renderer.currentDevice(engine::kDeviceRenderer).name, engine::kRendererNull);

    // A list that is set but empty leaves no device: the count is 0, the current name is empty,
    // and start refuses with its own sentence.
    ScopedEnv none(engine::kEnvRenderers, QByteArray());
    engine::Renderer empty;
    EXPECT_EQ(empty.deviceCount(engine::kDeviceRenderer), 0);
    EXPECT_TRUE(empty.currentDevice(engine::kDeviceRenderer).name.isEmpty());
    try {
        empty.start(source.get());
        ADD_FAILURE() << "started without a device";
    } catch (const engine::Error& error) {
        EXPECT_EQ(error.message(), "There is no output device to send the picture to.");
    }
}

}  // namespace
