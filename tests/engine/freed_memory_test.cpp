// The end of a recording, of an output and of a played item asks the allocator to give back the free
// memory it keeps; the ask comes a moment later, once, for ends that come together. The engine runs
// without transparent huge pages, so what is given back stays given back.

#include "engine/core/freed_memory.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QTemporaryDir>
#include <functional>

#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/core/engine.h"
#include "engine/core/formats.h"
#include "engine/player/player.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using testing_support::waitUntil;

std::uint64_t framesOf(const engine::Object& object) {
    return object.property(engine::kPropStatVideoFrames).toULongLong();
}

TEST(FreedMemory, TheEndOfARecordingAnOutputOrAPlayedItemGivesItBack) {
    QTemporaryDir dir;
    auto source = engine_testing::makeTestSource();
    source->start();
    engine::Writer writer;
    engine::Renderer renderer;
    engine::Player player;
    player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));

    struct Row {
        const char* name;
        std::function<bool()> run;  // runs until there is something to give back
        std::function<void()> end;
    };
    const Row rows[] = {
        {"recording",
         [&] {
             writer.setOutput(dir.filePath("00000001.avi"), QString());
             writer.start(source.get());
             return waitUntil([&] { return framesOf(writer) >= 10; }, 10000);
         },
         [&] { writer.close(); }},
        {"output",
         [&] {
             renderer.selectDevice(engine::kDeviceRenderer, engine::kRendererNull, QString());
             renderer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
             renderer.start(source.get());
             return waitUntil([&] { return framesOf(renderer) >= 10; }, 10000);
         },
         [&] { renderer.close(); }},
        {"played item",
         [&] {
             player.add("videotestsrc ! video/x-raw,width=64,height=48,framerate=30/1 ! videoconvert");
             return player.play() &&
                    waitUntil([&] { return player.currentPosition().seconds >= 0.3; }, 10000);
         },
         [&] { player.stop(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.run());
        const int before = engine::freedMemoryReturns();
        row.end();
        EXPECT_TRUE(waitUntil([&] { return engine::freedMemoryReturns() > before; }, 15000));
    }

    // Ends that come together are given back together, once.
    ASSERT_TRUE(rows[0].run() && rows[1].run());
    const int before = engine::freedMemoryReturns();
    rows[0].end();
    rows[1].end();
    ASSERT_TRUE(waitUntil([&] { return engine::freedMemoryReturns() > before; }, 15000));
    EXPECT_EQ(engine::freedMemoryReturns(), before + 1);
}

// Pages given back stay given back: the encoder's request for huge pages would otherwise have the
// kernel fill the allocator's freed regions again.
TEST(FreedMemory, TheEngineRunsWithoutTransparentHugePages) {
    engine::initialize();
    EXPECT_EQ(prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0), 1);
}

}  // namespace
