/*
 * Tests the catalogue's media inspection at two levels. Three pure helpers are checked against
 * tables of boundary cases: a resolution classifier that works from width and height texts, a
 * locale-aware rate formatter and a summary builder that joins labelled property texts. The
 * MediaInspector tests make real clips in one temporary folder shared by the whole suite. They
 * compare each summary with the one formatSummary builds from the reference probe of the same
 * file. A failure test checks that a failed read returns empty text while padraoVideo keeps the
 * class of the last success.
 */
#include "catalogue/media_inspection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "engine/media/media_info.h"
#include "support/media_fixtures.h"

// Readable failure messages for texts (found by argument lookup, so it sits beside QString).
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The cases expect the class to follow the pixel product: below 640×480 gives LR, below 720×486
// gives SD, below 1280×720 gives ND, and anything larger gives HD. The "one pixel below" rows use
// a height of 1 so that only the product matters. Empty or non-integer text counts as 1, so 921600
// × "" gives 921600, which is HD. 70000 × 70000 is about 4.9e9, which needs more than 32 bits.
TEST(ResolutionClass, BoundariesAndTextsThatAreNotNumbers) {
    struct Case {
        const char* name;
        const char* width;
        const char* height;
        const char* expected;
    } cases[] = {
        {"CIF", "352", "288", "LR"},
        {"one pixel below 640x480", "307199", "1", "LR"},
        {"640x480 exactly", "640", "480", "SD"},
        {"720x480", "720", "480", "SD"},
        {"one pixel below 720x486", "349919", "1", "SD"},
        {"720x486 exactly", "720", "486", "ND"},
        {"720x576", "720", "576", "ND"},
        {"one pixel below 1280x720", "921599", "1", "ND"},
        {"1280x720 exactly", "1280", "720", "HD"},
        {"1920x1080", "1920", "1080", "HD"},
        {"no video: both empty", "", "", "LR"},
        {"empty width counts as 1", "", "1080", "LR"},
        {"empty height counts as 1", "921600", "", "HD"},
        {"not a number counts as 1", "N/A", "480", "LR"},
        {"decimal is not a whole number", "640.0", "480", "LR"},
        // Would wrap negative in 32 bits and pass for "LR".
        {"huge picture", "70000", "70000", "HD"},
    };
    // The case name is streamed into each failure, so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(catalogue::resolutionClass(c.width, c.height).toStdString(), c.expected) << c.name;
}

// The cases expect the bitrate divided by 1000 and printed with two decimals and the locale's
// separators. For example, German "1234567" becomes 1234.567, shown as "1.234,57", and 999 rounds
// to "1,00". The input is parsed in the same locale, so German "1234,5" reads as 1234.5.
// Unparsable text, empty text and infinity all give zero.
TEST(RateText, TwoDecimalsWithTheLocaleSeparators) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale c(QLocale::C);
    struct Case {
        const char* name;
        // The locale is held by reference, so the two locales above must outlive the table.
        const QLocale& locale;
        const char* bitrate;
        const char* expected;
    } cases[] = {
        {"comma locale, 50000", german, "50000", "50,00"},
        {"comma locale, thousands", german, "1234567", "1.234,57"},
        {"comma locale, decimal comma read", german, "1234,5", "1,23"},
        {"comma locale, rounds to two decimals", german, "999", "1,00"},
        {"comma locale, not a number", german, "N/A", "0,00"},
        {"comma locale, empty", german, "", "0,00"},
        {"point locale, 50000", c, "50000", "50.00"},
        {"point locale, thousands", c, "1234567", "1,234.57"},
        {"point locale, decimal point read", c, "1234.5", "1.23"},
        {"point locale, not a number", c, "N/A", "0.00"},
        {"point locale, infinity is not a rate", c, "inf", "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue::rateText(c.bitrate, c.locale).toStdString(), c.expected) << c.name;
}

// The labels are fixed and kept in order. Width and height are joined by "X", and the rate passes
// through rateText, so 50123 becomes "50,12" before " Mb/s" is added. Every other text is copied
// as given, so the duration keeps its six decimals. A missing key yields empty text, which is why
// the wav line reads "Tamanho: X" and has double spaces.
TEST(FormatSummary, JoinsTheTenTextsInOrder) {
    const std::map<std::string, std::string> properties = {
        {engine::kInfoFormat, "mxf"},
        {engine::kInfoVideoCodec, "mpeg2video"},
        {engine::kInfoVideoCodecName, "MPEG-2 video"},
        {engine::kInfoVideoCodecTag, "[0][0][0][0]"},
        {engine::kInfoVideoWidth, "1920"},
        {engine::kInfoVideoHeight, "1080"},
        {engine::kInfoVideoDisplayAr, "16:9"},
        {engine::kInfoVideoDuration, "5.000000"},
        {engine::kInfoBitrate, "50123"},
        {engine::kInfoSize, "31354112"},
    };
    EXPECT_EQ(
        catalogue::formatSummary(properties, QLocale(QLocale::German, QLocale::Germany)),
        "Formato: mxf Tipo: mpeg2video Codec: MPEG-2 video Tag: [0][0][0][0] Tamanho: 1920X1080 R.A: 16:9 "
        "Dur: 5.000000 Taxa: 50,12 Mb/s Size: 31354112");
    // A file without video keeps every label; its video texts are empty.
    EXPECT_EQ(catalogue::formatSummary(
                  {{engine::kInfoFormat, "wav"}, {engine::kInfoBitrate, "768"}, {engine::kInfoSize, "48078"}},
                  QLocale(QLocale::C)),
              "Formato: wav Tipo:  Codec:  Tag:  Tamanho: X R.A:  Dur:  Taxa: 0.77 Mb/s Size: 48078");
}

class MediaInspectorTest : public ::testing::Test {
protected:
    // A single folder serves the whole suite, so the clips made by one test are reused by later
    // ones. Resetting the pointer destroys the QTemporaryDir, which removes the folder.
    static void SetUpTestSuite() { folder_ = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { folder_.reset(); }

    // Made on first use and kept for the suite, so a test process makes only the files it reads.
    static QString clip(const char* file, const char* size, const QStringList& codec = {}) {
        // The file name is the cache key. A later call with the same name but another size or
        // codec returns the existing file unchanged, so each parameter set needs its own name.
        const QString path = folder_->filePath(file);
        if (!QFile::exists(path)) {
            // EXPECT is used because ASSERT cannot appear in a function that returns a value. On
            // failure the path is still returned, and the inspection that follows then fails.
            EXPECT_TRUE(testing_support::makeTestClip(path, size, codec)) << file;
        }
        return path;
    }
    static QString tone() {
        const QString path = folder_->filePath("tone.wav");
        if (!QFile::exists(path)) {
            EXPECT_TRUE(testing_support::makeTestTone(path));
        }
        return path;
    }

    static std::unique_ptr<QTemporaryDir> folder_;
};

std::unique_ptr<QTemporaryDir> MediaInspectorTest::folder_;

// This list is shared, so the cached hd720.mkv is built the same way whichever test makes it
// first.
const QStringList kH264{"-c:v", "libx264", "-preset", "ultrafast"};

TEST_F(MediaInspectorTest, ClassesAndSummariesOfRealFiles) {
    struct Case {
        const char* name;
        QString path;
        const char* expectedClass;
    } cases[] = {
        {"avi 640x480", clip("sd.avi", "640x480"), "SD"},
        {"mov 720x486", clip("ntsc.mov", "720x486", kH264), "ND"},
        {"mxf 720x576", clip("pal.mxf", "720x576", {"-c:v", "mpeg2video", "-c:a", "pcm_s16le"}), "ND"},
        {"mkv 1280x720", clip("hd720.mkv", "1280x720", kH264), "HD"},
        {"ts 1920x1080", clip("hd1080.ts", "1920x1080"), "HD"},
        {"audio only", tone(), "LR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue::MediaInspector inspector;
        // verificaIngest returns the summary text and also sets the class that padraoVideo
        // reports.
        const QString summary = inspector.verificaIngest(c.path);
        EXPECT_EQ(inspector.padraoVideo(), c.expectedClass);
        // The summary shows what the reference tool reads in the same file, rate in the system locale.
        const auto reference = testing_support::ffprobeInfo(c.path);
        ASSERT_TRUE(reference.has_value());
        // Both sides use the system locale, so the comparison holds on any machine.
        EXPECT_EQ(summary, catalogue::formatSummary(*reference, QLocale::system()));
    }
}

TEST_F(MediaInspectorTest, SummaryOfAnHdClip) {
    const QString path = clip("hd720.mkv", "1280x720", kH264);
    const auto reference = testing_support::ffprobeInfo(path);
    ASSERT_TRUE(reference.has_value());
    const QString rate =
        catalogue::rateText(QString::fromStdString(reference->at(engine::kInfoBitrate)), QLocale::system());
    catalogue::MediaInspector inspector;
    // The format, codec and tag texts come from the H.264 clip. Duration, rate and size are taken
    // from the reference probe and the file itself, because they depend on the encoder.
    EXPECT_EQ(inspector.verificaIngest(path),
              "Formato: matroska,webm Tipo: h264 Codec: H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 "
              "Tag: [0][0][0][0] Tamanho: 1280X720 R.A: 16:9 Dur: " +
                  QString::fromStdString(reference->at(engine::kInfoVideoDuration)) + " Taxa: " + rate +
                  " Mb/s Size: " + QString::number(QFile(path).size()));
}

// Four kinds of failure are tried: a missing path, a zero-byte file, a file full of one repeated
// byte and a folder.
TEST_F(MediaInspectorTest, FailureGivesEmptyTextAndKeepsTheLastClass) {
    const QString empty = folder_->filePath("empty.mxf");
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    const QString junk = folder_->filePath("junk.mov");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, '\x5a'));
    }
    const QString missing = folder_->filePath("missing.avi");

    catalogue::MediaInspector inspector;
    // Before any success the class stays empty.
    EXPECT_EQ(inspector.verificaIngest(missing), "");
    EXPECT_EQ(inspector.padraoVideo(), "");

    ASSERT_FALSE(inspector.verificaIngest(clip("ntsc.mov", "720x486", kH264)).isEmpty());
    ASSERT_EQ(inspector.padraoVideo(), "ND");
    for (const QString& path : {missing, empty, junk, folder_->path()}) {
        EXPECT_EQ(inspector.verificaIngest(path), "") << path.toStdString();
        // Each failed read leaves the class from the last success, "ND", in place.
        EXPECT_EQ(inspector.padraoVideo(), "ND") << path.toStdString();
    }
    // The next success replaces it.
    ASSERT_FALSE(inspector.verificaIngest(tone()).isEmpty());
    EXPECT_EQ(inspector.padraoVideo(), "LR");
}

}  // namespace
