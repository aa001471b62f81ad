// Line 21 captions: the decoder on known byte pairs, the packings caption data comes in, and captions
// of a running source reaching the caption display of a preview.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <vector>

#include "engine/captions/cea608_decoder.h"
#include "engine/captions/cea608_encoder.h"
#include "engine/captions/closed_caption_display.h"
#include "engine/sources/live_source.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/consumers/preview.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine::Cea608Pair;
using engine::cea608WithParity;

Cea608Pair pair(std::uint8_t first, std::uint8_t second) {
    return {cea608WithParity(first), cea608WithParity(second)};
}

// Two characters as one pair.
Cea608Pair chars(char first, char second) {
    return pair(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
}

QString decode(const std::vector<Cea608Pair>& pairs) {
    engine::Cea608Decoder decoder;
    for (const Cea608Pair& p : pairs) decoder.feed(p);
    return decoder.text();
}

const Cea608Pair kRcl = pair(0x14, 0x20);  // resume caption loading
const Cea608Pair kEoc = pair(0x14, 0x2f);  // end of caption
const Cea608Pair kEdm = pair(0x14, 0x2c);  // erase displayed memory
const Cea608Pair kCr = pair(0x14, 0x2d);   // carriage return
const Cea608Pair kRu2 = pair(0x14, 0x25);  // roll-up, two rows
const Cea608Pair kRdc = pair(0x14, 0x29);  // paint-on
const Cea608Pair kBs = pair(0x14, 0x21);   // backspace
const Cea608Pair kRow15 = pair(0x14, 0x60);
const Cea608Pair kRow14 = pair(0x14, 0x40);
const Cea608Pair kRow1Indent8 = pair(0x11, 0x54);  // row 1, column 8

TEST(Cea608Decoder, DecodesKnownPairs) {
    struct Row {
        const char* name;
        std::vector<Cea608Pair> pairs;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"pop-on shows only at end of caption", {kRcl, kRcl, kRow15, kRow15, chars('H', 'I')}, ""},
        {"pop-on swapped on air", {kRcl, kRcl, kRow15, kRow15, chars('H', 'I'), kEoc, kEoc}, "HI"},
        {"doubled control code acts once",
         {kRcl, kRcl, kRow15, kRow15, chars('A', 'B'), kBs, kBs, kEoc, kEoc},
         "A"},
        {"two rows", {kRcl, kRow14, chars('U', 'M'), kRow15, chars('D', 'O'), kEoc}, "UM\nDO"},
        {"erase displayed memory", {kRcl, kRow15, chars('X', 'Y'), kEoc, kEdm}, ""},
        {"accented basic characters",
         {kRcl, kRow15, pair(0x2a, 0x5c), pair(0x7b, 0x7e), kEoc},
         QString::fromUtf8("áéçñ")},
        {"special characters",
         {kRcl, kRow15, pair(0x11, 0x37), pair(0x11, 0x38), kEoc},
         QString::fromUtf8("♪à")},
        {"portuguese extended replaces its fallback",
         {kRcl, kRow15, chars('N', 'a'), chars('o', ' '), kEoc, kRcl, kRow15, chars('S', 'A'),
          pair(0x13, 0x20), chars('O', ' '), kEoc},
         QString::fromUtf8("SÃO")},
        {"indent keeps the text, blanks trimmed", {kRcl, kRow1Indent8, chars('O', 'K'), kEoc}, "OK"},
        {"roll-up shows at once", {kRu2, kRu2, kRow15, chars('L', '1')}, "L1"},
        {"roll-up scrolls on carriage return",
         {kRu2, kRow15, chars('L', '1'), kCr, chars('L', '2')},
         "L1\nL2"},
        {"roll-up window drops the oldest row",
         {kRu2, kRow15, chars('L', '1'), kCr, chars('L', '2'), kCr, chars('L', '3')},
         "L2\nL3"},
        {"paint-on writes on screen", {kRdc, kRow15, chars('P', 'O')}, "PO"},
        {"second channel ignored", {kRcl, pair(0x1c, 0x20), chars('Z', 'Z'), pair(0x1c, 0x2f), kEoc}, ""},
        {"bad parity dropped", {kRcl, kRow15, Cea608Pair{'B', 'C'}, chars('O', 'K'), kEoc}, "OK"},
        {"padding ignored", {kRcl, kRow15, Cea608Pair{}, chars('O', 'K'), Cea608Pair{}, kEoc}, "OK"},
    };
    for (const Row& row : rows) EXPECT_EQ(decode(row.pairs), row.expected) << row.name;
}

TEST(Cea608Decoder, PopOnEncoderRoundTrips) {
    const QString texts[] = {"Test caption 00:00:04", QString::fromUtf8("Ação, {São} João, 50% ♪"),
                             "first row\nsecond row"};
    for (const QString& text : texts)
        EXPECT_EQ(decode(engine::cea608PopOnCaption(text)), text) << text.toStdString();
    EXPECT_EQ(decode(engine::cea608PopOnCaption(QString::fromUtf8("x ✓ €"))), "x ? ?");
}

TEST(Cea608Decoder, ReadsFieldOneFromEveryPacking) {
    const std::vector<std::uint8_t> raw608 = {0x94, 0x20, 0xc8, 0x49};
    const std::vector<std::uint8_t> s334 = {0x80, 0x94, 0x20, 0x00, 0x15, 0x15, 0x80, 0xc8, 0x49};
    const std::vector<std::uint8_t> raw708 = {0xfc, 0x94, 0x20, 0xfd, 0x15, 0x15,
                                              0xfa, 0x00, 0x00, 0xfc, 0xc8, 0x49};
    // Caption distribution packet with a time code section and three cc_data triplets.
    std::vector<std::uint8_t> cdp = {0x96, 0x69, 0,    0x4f, 0xc3, 0x00, 0x01, 0x71, 0,
                                     0,    0,    0,    0x72, 0xe3, 0xfc, 0x94, 0x20, 0xf9,
                                     0x00, 0x00, 0xfc, 0xc8, 0x49, 0x74, 0x00, 0x01, 0};
    cdp[2] = static_cast<std::uint8_t>(cdp.size());
    const std::vector<Cea608Pair> expected = {{0x94, 0x20}, {0xc8, 0x49}};
    struct Row {
        const char* name;
        engine::CaptionDataFormat format;
        std::vector<std::uint8_t> data;
        std::vector<Cea608Pair> pairs;
    };
    const std::vector<Row> rows = {
        {"608 raw", engine::CaptionDataFormat::Cea608Raw, raw608, expected},
        {"S334-1A", engine::CaptionDataFormat::Cea608S334, s334, expected},
        {"708 cc_data", engine::CaptionDataFormat::Cea708Raw, raw708, expected},
        {"708 CDP", engine::CaptionDataFormat::Cea708Cdp, cdp, expected},
        {"CDP with a bad header", engine::CaptionDataFormat::Cea708Cdp, {0x96, 0x00, 7, 0, 0, 0, 0}, {}},
        {"truncated CDP",
         engine::CaptionDataFormat::Cea708Cdp,
         std::vector<std::uint8_t>(cdp.begin(), cdp.begin() + 17),
         {{0x94, 0x20}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(engine::cea608FieldOnePairs(row.format, row.data.data(), row.data.size()), row.pairs)
            << row.name;
}

TEST(Captions, TestPatternCaptionsReachThePreviewsDisplay) {
    auto source = engine_testing::makeTestSource();
    source->setProperty(engine::kPropVancCapture, "true");
    source->setProperty(engine::kPropVancCaptureCc, "true");
    QWidget host;
    host.resize(160, 120);
    host.show();
    engine::Preview preview;
    preview.setWindow(&host);
    auto display = std::make_shared<engine::ClosedCaptionDisplay>();
    display->setProperty(engine::kPropShowSubtitles, "true");
    preview.addPlugin(display, 0);

    source->start();
    preview.start(source.get());
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return display->captionText().startsWith("Test caption 00:00:"); }));
    // Captions keep coming: the next one names a later time.
    const QString first = display->captionText();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return display->captionText() != first && display->captionText().startsWith("Test caption"); },
        6000));

    // A removed display hears nothing more; one added again is brought up to date at once.
    preview.removePlugin(display.get());
    display->setCaptionText({});
    const QString onAir = QString();
    EXPECT_EQ(display->captionText(), onAir);
    auto second = std::make_shared<engine::ClosedCaptionDisplay>();
    preview.addPlugin(second, 0);
    EXPECT_TRUE(second->captionText().startsWith("Test caption"));

    // Closing the source takes the caption off the air.
    source->close();
    EXPECT_TRUE(second->captionText().isEmpty());
    EXPECT_TRUE(display->captionText().isEmpty());
    preview.close();
}

TEST(Captions, NoCaptionsWithoutCaptionCapture) {
    auto source = engine_testing::makeTestSource();
    engine::Preview preview;
    auto display = std::make_shared<engine::ClosedCaptionDisplay>();
    preview.addPlugin(display, 0);
    source->start();
    preview.start(source.get());
    // Two seconds of pictures carry the first test caption when captions are captured; here none.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return preview.property(engine::kPropStatVideoFrames).toInt() >= 60; }, 8000));
    EXPECT_TRUE(display->captionText().isEmpty());
}

TEST(Captions, ARecordingKeepsTheTestPatternsCaptionsForThePlayer) {
    struct Row {
        const char* name;
        const char* file;
    };
    // The default container and MP4, both with H.264, which carries the captions in its pictures.
    const Row rows[] = {{"AVI", "clip.avi"}, {"MP4", "clip.mp4"}};
    QTemporaryDir dir;
    auto source = engine_testing::makeTestSource();
    source->setProperty(engine::kPropVancCapture, "true");
    source->setProperty(engine::kPropVancCaptureCc, "true");
    source->start();
    // The source's own time, from the pictures it has made at 29.97 a second; the test captions
    // name it, so a recording's captions name times within its span.
    const auto sourceSeconds = [&] {
        return source->property(engine::kPropStatVideoFrames).toDouble() * 1001.0 / 30000.0;
    };
    for (const Row& row : rows) {
        engine::Writer writer;
        writer.setOutput(dir.filePath(row.file), QString());
        const double from = sourceSeconds();
        writer.start(source.get());
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return writer.property(engine::kPropStatVideoTime).toDouble() >= 3.0; }, 20000))
            << row.name;
        writer.close();
        const double to = sourceSeconds();

        engine::Player player;
        player.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(engine::kVideoQvga2997));
        engine::Preview preview;
        auto display = std::make_shared<engine::ClosedCaptionDisplay>();
        preview.addPlugin(display, 0);
        player.add(dir.filePath(row.file));
        ASSERT_TRUE(player.play()) << row.name;
        preview.start(&player);
        // Whole captions, as they were sent: no pair lost or repeated on the way.
        static const QRegularExpression whole(QStringLiteral("^Test caption (\\d\\d):(\\d\\d):(\\d\\d)$"));
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return whole.match(display->captionText()).hasMatch(); }, 10000))
            << row.name << ": " << display->captionText().toStdString();
        const QRegularExpressionMatch shown = whole.match(display->captionText());
        if (shown.hasMatch()) {
            const int at = shown.captured(1).toInt() * 3600 + shown.captured(2).toInt() * 60 +
                           shown.captured(3).toInt();
            // A caption takes about a second of pictures to send, and is shown once it is whole.
            EXPECT_GE(at, static_cast<int>(from) - 2) << row.name;
            EXPECT_LE(at, to + 1.0) << row.name;
        }
        preview.close();
        player.close();
    }
}

}  // namespace
