/*
 * Tests readMediaInfo against ffprobe on clips made at run time: one per picture size in several
 * containers, a WAV tone, and copies cut short. The files live in one temporary folder for the
 * whole suite. The fixture's static helpers build each file on first use and reuse it afterwards,
 * so tests that read the same file share one build. Other tests check the texts read from one MP4,
 * empty video texts for audio only, failure on unreadable paths, a relative name containing a
 * colon, a zero time limit, and that damaged files give every property or none.
 */
#include "engine/media/media_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <random>

#include "support/media_fixtures.h"

namespace {

// A fixture clip: a trace name, a file name inside the suite folder, and the picture size as text.
struct Clip {
    const char* name;
    const char* file;
    const char* size;
    const char* codec;  // extra ffmpeg arguments, space separated
};

// One per picture size the desk meets, each in a different container.
constexpr Clip kClips[] = {
    {"avi 640x480", "sd.avi", "640x480", ""},
    {"mov 720x486", "ntsc.mov", "720x486", "-c:v libx264 -preset ultrafast"},
    {"mxf 720x576", "pal.mxf", "720x576", "-c:v mpeg2video -c:a pcm_s16le"},
    {"mkv 1280x720", "hd720.mkv", "1280x720", "-c:v libx264 -preset ultrafast"},
    {"ts 1920x1080", "hd1080.ts", "1920x1080", ""},
    {"mp4 1920x1080", "hd1080.mp4", "1920x1080", "-c:v libx264 -preset ultrafast"},
};

// Gives the path in the local 8-bit file name encoding, the form readMediaInfo is called with.
std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Bit rates are whole kb/s in digits only, so that every locale reads them.
bool isWholeNumber(const std::string& text) {
    // Empty text fails, and so does any sign, point or separator: "1234" passes, while "1,234" and
    // "12.5" do not.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

class MediaInfoTest : public ::testing::Test {
protected:
    // The folder is made once before the suite's first test, and it is removed with every file in
    // it after the last test.
    static void SetUpTestSuite() { folder_ = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { folder_.reset(); }

    static QString pathOf(const char* file) { return folder_->filePath(file); }

    // Made on first use and kept for the suite, so a test process makes only the files it reads.
    static QString clip(const Clip& clip) {
        const QString path = pathOf(clip.file);
        // An existing file is reused. A failed build is recorded as a failure, but the path is
        // still returned, so the test then fails when it reads the file.
        if (!QFile::exists(path)) {
            // Empty pieces are dropped, so an empty codec text gives an empty argument list.
            const QStringList codec = QString(clip.codec).split(' ', Qt::SkipEmptyParts);
            EXPECT_TRUE(testing_support::makeTestClip(path, clip.size, codec)) << clip.name;
        }
        return path;
    }
    static QString tone() {
        const QString path = pathOf("tone.wav");
        if (!QFile::exists(path)) {
            EXPECT_TRUE(testing_support::makeTestTone(path));
        }
        return path;
    }
    // Builds the source clip first if it is missing, then writes a copy cut at half its size in
    // whole bytes; a 1001-byte clip gives a 500-byte copy.
    static QString truncated(const Clip& source, const char* file) {
        const QString path = pathOf(file);
        if (!QFile::exists(path)) {
            const QString whole = clip(source);
            EXPECT_TRUE(testing_support::writeTruncatedCopy(whole, path, QFile(whole).size() / 2));
        }
        return path;
    }

    static std::unique_ptr<QTemporaryDir> folder_;
};

std::unique_ptr<QTemporaryDir> MediaInfoTest::folder_;

// Finds a fixture by file name. A name that is not in kClips throws logic_error, which fails the
// calling test.
const Clip& clipNamed(const char* file) {
    for (const Clip& clip : kClips)
        if (QString(clip.file) == file) return clip;
    throw std::logic_error("no such clip");
}

TEST_F(MediaInfoTest, ValuesEqualWhatFfprobeReports) {
    std::vector<std::pair<std::string, QString>> files;
    for (const Clip& clip : kClips) files.emplace_back(clip.name, MediaInfoTest::clip(clip));
    files.emplace_back("audio only", tone());
    // A transport stream cut short still opens; what is left must read as ffprobe reads it.
    files.emplace_back("truncated ts", truncated(clipNamed("hd1080.ts"), "cut.ts"));

    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        // ffprobe's answer is the reference; both ffprobe and readMediaInfo must succeed for each
        // file.
        const auto expected = testing_support::ffprobeInfo(path);
        ASSERT_TRUE(expected.has_value());
        const auto info = engine::readMediaInfo(local(path));
        ASSERT_TRUE(info.has_value());
        // Every listed property must match ffprobe's text exactly, and the size check below allows
        // no extra keys.
        for (const char* property : engine::kMediaInfoProperties)
            EXPECT_EQ(info->at(property), expected->at(property)) << property;
        EXPECT_EQ(info->size(), engine::kMediaInfoProperties.size());
    }
}

TEST_F(MediaInfoTest, ReadsTheFirstVideoStreamAndContainer) {
    const auto info = engine::readMediaInfo(local(clip(clipNamed("hd1080.mp4"))));
    ASSERT_TRUE(info.has_value());
    const std::map<std::string, std::string> expected = {
        {engine::kInfoFormat, "mov,mp4,m4a,3gp,3g2,mj2"},
        {engine::kInfoVideoCodec, "h264"},
        {engine::kInfoVideoCodecName, "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10"},
        {engine::kInfoVideoCodecTag, "avc1"},
        {engine::kInfoVideoWidth, "1920"},
        {engine::kInfoVideoHeight, "1080"},
        {engine::kInfoVideoDisplayAr, "16:9"},
        {engine::kInfoSize, std::to_string(QFile(clip(clipNamed("hd1080.mp4"))).size())},
    };
    for (const auto& [property, value] : expected) EXPECT_EQ(info->at(property), value) << property;
    // Half a second of 25 fps picture; seconds always with six decimals and a point.
    EXPECT_EQ(info->at(engine::kInfoVideoDuration).substr(0, 4), "0.52");
    // Eight characters is one digit, a point and six decimals, as in 0.520000. The four-character
    // prefix pins the duration to 0.52 s.
    EXPECT_EQ(info->at(engine::kInfoVideoDuration).size(), 8u);
    EXPECT_TRUE(isWholeNumber(info->at(engine::kInfoBitrate))) << info->at(engine::kInfoBitrate);
}

// Every video property is present but empty. The bitrate and the size still come from the file.
TEST_F(MediaInfoTest, AudioOnlyFileHasEmptyVideoTexts) {
    const auto info = engine::readMediaInfo(local(tone()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->at(engine::kInfoFormat), "wav");
    for (const char* property :
         {engine::kInfoVideoCodec, engine::kInfoVideoCodecName, engine::kInfoVideoCodecTag,
          engine::kInfoVideoWidth, engine::kInfoVideoHeight, engine::kInfoVideoDisplayAr,
          engine::kInfoVideoDuration})
        EXPECT_EQ(info->at(property), "") << property;
    EXPECT_TRUE(isWholeNumber(info->at(engine::kInfoBitrate))) << info->at(engine::kInfoBitrate);
    EXPECT_EQ(info->at(engine::kInfoSize), std::to_string(QFile(tone()).size()));
}

TEST_F(MediaInfoTest, UnreadableFilesGiveNothingWithoutHanging) {
    const QString noise = pathOf("noise.mp4");
    {
        std::mt19937 generator(20200);  // fixed seed: the same bytes on every run
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        // Each byte keeps the low eight bits of one generator draw.
        for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
        QFile file(noise);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const QString empty = pathOf("empty.mov");
    // Opening for writing creates a zero-byte file; the temporary QFile closes it when the
    // statement ends.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    // Without its index (written at the end) an MP4 cut in half is no media at all.
    const QString cut = truncated(clipNamed("hd1080.mp4"), "cut.mp4");
    const QString fifo = pathOf("pipe.mov");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so
    // readMediaInfo must return without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QString path;
        bool askFfprobe;  // a file the reference tool can be asked about
    } cases[] = {
        {"truncated mp4", cut, true},       {"random bytes", noise, true},
        {"empty file", empty, true},        {"missing path", pathOf("missing.mp4"), true},
        {"folder", folder_->path(), false}, {"named pipe with no writer", fifo, false},
        {"empty path", QString(), false},
    };
    // ffprobe is asked only about the plain-file cases. The folder, the pipe and the empty path
    // are checked against readMediaInfo alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(engine::readMediaInfo(local(c.path)).has_value());
        if (c.askFfprobe) {
            EXPECT_FALSE(testing_support::ffprobeInfo(c.path).has_value());
        }
    }
}

TEST_F(MediaInfoTest, RelativePathWithColonIsAFileNotAProtocol) {
    const QString source = clip(clipNamed("sd.avi"));
    ASSERT_TRUE(QFile::copy(source, pathOf("take:1.avi")));
    const QString previous = QDir::currentPath();
    // The relative name resolves only inside the folder. The old directory is restored before the
    // next assertion, because a failed ASSERT would end the test with the wrong working directory.
    ASSERT_TRUE(QDir::setCurrent(folder_->path()));
    const auto info = engine::readMediaInfo("take:1.avi");
    QDir::setCurrent(previous);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->at(engine::kInfoFormat), "avi");
    EXPECT_EQ(info->at(engine::kInfoVideoWidth), "640");
}

TEST_F(MediaInfoTest, ProbePastItsTimeLimitGivesNothing) {
    const std::string path = local(clip(clipNamed("hd1080.ts")));
    // A zero time limit must give nothing, while the default limit on the same file succeeds, so
    // the failure comes from the limit alone.
    EXPECT_FALSE(engine::readMediaInfo(path, std::chrono::milliseconds(0)).has_value());
    EXPECT_TRUE(engine::readMediaInfo(path).has_value());
}

TEST_F(MediaInfoTest, DamagedCopiesGiveAllTextsOrNothing) {
    std::mt19937 generator(4711);  // fixed seed: the same damage on every run
    int opened = 0;
    for (const char* file : {"hd1080.mp4", "hd720.mkv", "hd1080.ts", "pal.mxf"}) {
        QFile source(clip(clipNamed(file)));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        for (int copy = 0; copy < 8; ++copy) {
            QByteArray damaged = whole;
            // Overwrite a few runs of bytes, headers included, with noise.
            for (int run = 0; run < 6; ++run) {
                // Copies 0 to 3 damage only the first 4096 bytes, or the whole file if it is
                // smaller, where headers sit. Copies 4 to 7 spread the runs over the whole file.
                const qsizetype at =
                    generator() % (copy < 4 ? std::min<qsizetype>(damaged.size(), 4096) : damaged.size());
                // Each run covers 16 bytes, cut short at the end of the file.
                for (qsizetype i = at; i < std::min<qsizetype>(damaged.size(), at + 16); ++i)
                    damaged[i] = static_cast<char>(generator() & 0xff);
            }
            // There is one file per suffix, rewritten for every copy; Truncate discards the
            // previous copy's bytes.
            const QString path = pathOf("damaged.") + QFileInfo(file).suffix();
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(damaged), damaged.size());
            out.close();

            // Either a full answer or none; never a crash, a hang or half the texts.
            const auto info = engine::readMediaInfo(local(path));
            // An answer, when one comes, must hold exactly the full set of properties.
            if (info) {
                EXPECT_EQ(info->size(), engine::kMediaInfoProperties.size()) << file << " copy " << copy;
            }
            opened += info ? 1 : 0;
        }
    }
    // Damage past the headers leaves most files readable; they went through the whole probe.
    EXPECT_GT(opened, 0);
}

}  // namespace
