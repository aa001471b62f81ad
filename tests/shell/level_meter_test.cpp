/*
 * Tests the mapping from decibels to a 0–255 bar position, and controlaVu, which sets a LevelBar
 * from the last audio track of a LevelSource and shows 0 when it cannot read a level.
 */
#include "shell/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/level_bar.h"
#include "engine/core/error.h"
#include "engine/core/level_source.h"

TEST(LevelMeter, PositionFromDecibels) {
    struct Case {
        double db;
        int position;
    } cases[] = {
        {-200, 0}, {-60.5, 0}, {-60, 0}, {std::nan(""), 0}, {-30, 128},  // 127.5 to the even neighbour
        {-59, 4},  {0, 255},   {3, 255}, {-20, 170},
    };
    // The scale is linear from -60 dB, giving 0, to 0 dB, giving 255, and is clamped at both ends.
    // For example, -20 gives 40/60 of 255, which is 170, and -59 gives 4.25, so 4.
    for (const Case& c : cases) EXPECT_EQ(shell::levelBarPosition(c.db), c.position) << c.db;
}

namespace {
// A level source with a fixed list of track levels (the real ones are exercised by the engine's tests).
struct FixedLevels : engine::LevelSource {
    std::vector<float> tracks;
    int audioTrackCount() const override { return static_cast<int>(tracks.size()); }
    engine::AudioTrackLevel audioTrack(int index) const override {
        // With an empty list, the index controlaVu asks for is -1, so this throw is what the
        // zero-on-error test exercises.
        if (index < 0 || index >= audioTrackCount()) throw engine::Error("No audio track at that index.");
        engine::AudioTrackLevel level;
        level.levelDb = tracks[static_cast<std::size_t>(index)];
        return level;
    }
};
}  // namespace

TEST(LevelMeter, TheLastTrackDrivesTheBarAndErrorsShowZero) {
    shell::LevelBar bar;
    FixedLevels source;
    source.tracks = {0.0f, -30.0f};
    // The tracks are 0 dB then -30 dB; the bar shows 128, so the last track is used and not the
    // loudest.
    shell::controlaVu(&bar, &source);
    EXPECT_EQ(bar.position(), 128);
    source.tracks = {};
    bar.setPosition(200);
    shell::controlaVu(&bar, &source);  // index -1 raises; nothing is reported
    EXPECT_EQ(bar.position(), 0);
    bar.setPosition(200);
    shell::controlaVu(&bar, nullptr);
    EXPECT_EQ(bar.position(), 0);
}
