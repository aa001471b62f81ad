/*
 * Checks the format tables through their lookups. Each known video or audio code must return a
 * format with the expected size, rate, channels or bits. The table must start with 1080i 29.97,
 * and no code or name may appear twice. Unknown codes must return an empty optional.
 */
#include "engine/core/formats.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Formats, VideoCodesNameTheirFormats) {
    struct Row {
        const char* name;
        int code;
        int width;
        int height;
        int rateNumerator;
        int rateDenominator;
        bool interlaced;
    };
    // Frame rates are fractions: 29.97 is written as 30000/1001 and 59.94 as 60000/1001, while
    // whole rates use a denominator of 1. So code 15 must give 1920x1080 at 30000/1001,
    // interlaced.
    const Row rows[] = {
        {"1080i 29.97", 15, 1920, 1080, 30000, 1001, true},
        {"1080i 25 (50 fields)", 13, 1920, 1080, 25, 1, true},
        {"720p 50", 10, 1280, 720, 50, 1, false},
        {"720p 59.94", 11, 1280, 720, 60000, 1001, false},
        {"1080p 25", 18, 1920, 1080, 25, 1, false},
        {"1080p 29.97", 19, 1920, 1080, 30000, 1001, false},
        {"1080p 30", 20, 1920, 1080, 30, 1, false},
        {"NTSC 486 lines", 1, 720, 486, 30000, 1001, true},
        {"NTSC 480 lines", 2, 720, 480, 30000, 1001, true},
        {"PAL", 3, 720, 576, 25, 1, true},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure message, because one loop checks all ten formats.
        SCOPED_TRACE(row.name);
        const std::optional<engine::VideoFormat> format = engine::videoFormatByCode(row.code);
        // ASSERT ends the test here so that the checks below never dereference an empty optional.
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->code, row.code);
        EXPECT_EQ(format->width, row.width);
        EXPECT_EQ(format->height, row.height);
        EXPECT_EQ(format->rateNumerator, row.rateNumerator);
        EXPECT_EQ(format->rateDenominator, row.rateDenominator);
        EXPECT_EQ(format->interlaced, row.interlaced);
        EXPECT_FALSE(format->name.isEmpty());
    }
}

TEST(Formats, HouseFormatLeadsTheVideoTable) {
    // An unset list position (0) must mean 1080i 29.97.
    EXPECT_EQ(engine::videoFormatTable().front().code, engine::kVideo1080i2997);
}

TEST(Formats, CodesAndNamesAreUnique) {
    std::set<int> videoCodes;
    std::set<QString> videoNames;
    for (const engine::VideoFormat& format : engine::videoFormatTable()) {
        // std::set::insert reports false in .second when the value is already in the set, so the
        // code or name printed is the duplicate.
        EXPECT_TRUE(videoCodes.insert(format.code).second) << format.code;
        EXPECT_TRUE(videoNames.insert(format.name).second) << format.name.toStdString();
    }
    std::set<int> audioCodes;
    for (const engine::AudioFormat& format : engine::audioFormatTable())
        EXPECT_TRUE(audioCodes.insert(format.code).second) << format.code;
}

TEST(Formats, AudioFormatsReachSixteenChannelsAt48kHz) {
    struct Row {
        const char* name;
        int code;
        int rate;
        int channels;
        int bits;
    };
    const Row rows[] = {
        {"stereo 16-bit", engine::kAudio48k16Stereo, 48000, 2, 16},
        {"8 channels 16-bit", engine::kAudio48k16Ch8, 48000, 8, 16},
        {"16 channels 16-bit", engine::kAudio48k16Ch16, 48000, 16, 16},
        {"16 channels 32-bit", engine::kAudio48k32Ch16, 48000, 16, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<engine::AudioFormat> format = engine::audioFormatByCode(row.code);
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->rate, row.rate);
        EXPECT_EQ(format->channels, row.channels);
        EXPECT_EQ(format->bits, row.bits);
    }
}

TEST(Formats, UnknownCodesFindNothing) {
    // Code 0 must find nothing, even though list position 0 means the table's first format. Codes
    // and list positions are separate numbers.
    for (int code : {0, -1, 999}) {
        EXPECT_FALSE(engine::videoFormatByCode(code).has_value()) << code;
        EXPECT_FALSE(engine::audioFormatByCode(code).has_value()) << code;
    }
}

}  // namespace
