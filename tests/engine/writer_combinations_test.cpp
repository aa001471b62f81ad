// Every container with every codec the writer offers on this machine: each pairing of a container with
// a video and an audio codec records three seconds that ffprobe reads with the named container and
// codecs, and a recording killed four seconds in keeps at least three seconds. The rows pair each
// container's video and audio codecs in turn, so every (container, codec) pairing is recorded once.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "engine/consumers/writer.h"
#include "engine/consumers/writer_config.h"
#include "support/media_fixtures.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::runTool;
using testing_support::waitUntil;

// Set in the environment of a child that records one container's rows until it is killed:
// "<folder>|<container>".
constexpr const char* kChildEnv = "VARNEL_COMBINATIONS_CHILD";
// Recordings running at once on one source in the readable-file test.
constexpr std::size_t kBatch = 4;

struct Row {
    QString format;
    QString video;
    QString audio;
    QString name() const { return format + "/" + video + "/" + audio; }
    QString parameters() const {
        return QStringLiteral("format=%1\nvideo=%2\naudio=%3").arg(format, video, audio);
    }
    QString fileName() const { return QStringLiteral("%1-%2-%3.%4").arg(format, video, audio, format); }
};

std::vector<Row> rowsOf(const QString& only = {}) {
    engine::WriterConfig config;
    std::vector<Row> rows;
    for (int f = 0; f < config.optionCount(engine::kWriterItemFormat); ++f) {
        const QString format = config.optionName(engine::kWriterItemFormat, f);
        if (!only.isEmpty() && format != only) continue;
        config.select(engine::kWriterItemFormat, format);
        const int videos = config.optionCount(engine::kWriterItemVideo);
        const int audios = config.optionCount(engine::kWriterItemAudio);
        for (int i = 0; i < std::max(videos, audios); ++i)
            rows.push_back({format, config.optionName(engine::kWriterItemVideo, i % videos),
                            config.optionName(engine::kWriterItemAudio, i % audios)});
    }
    return rows;
}

// ffprobe's names of what the writer's options write.
const std::map<QString, QString>& probeNames() {
    static const std::map<QString, QString> names = {
        {"avi", "avi"},
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mkv", "matroska,webm"},
        {"ts", "mpegts"},
        {"mxf", "mxf"},
        {"x264enc", "h264"},
        {"x265enc", "hevc"},
        {"avenc_mpeg4", "mpeg4"},
        {"jpegenc", "mjpeg"},
        {"avenc_ffv1", "ffv1"},
        {"vp9enc", "vp9"},
        {"avenc_prores_ks", "prores"},
        {"avenc_dnxhd", "dnxhd"},
        {"avenc_dvvideo", "dvvideo"},
        {"pcm", "pcm_s16le"},
        {"pcm24", "pcm_s24le"},
        {"avenc_aac", "aac"},
        {"lamemp3enc", "mp3"},
        {"avenc_mp2", "mp2"},
        {"avenc_ac3", "ac3"},
        {"flacenc", "flac"},
        {"opusenc", "opus"},
    };
    return names;
}

QString probeName(const QString& option) {
    const auto it = probeNames().find(option);
    return it == probeNames().end() ? QStringLiteral("<no name known for %1>").arg(option) : it->second;
}

struct Probe {
    bool ok = false;
    QString format;
    QStringList video;
    QStringList audio;
    int videoPackets = 0;
    double frameRate = 0.0;
    double videoDuration = 0.0;  // of the first video stream, from its packets' times
};

Probe probe(const QString& path) {
    Probe result;
    const auto run = runTool(
        "ffprobe", {"-v", "error", "-count_packets", "-of", "json", "-show_format", "-show_streams", path});
    if (!run.finished || run.exitCode != 0) return result;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    result.format = root.value("format").toObject().value("format_name").toString();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        if (type == "video") {
            if (result.video.isEmpty()) {
                result.videoPackets = stream.value("nb_read_packets").toString().toInt();
                const QString rate = stream.value("r_frame_rate").toString();
                const double num = rate.section('/', 0, 0).toDouble();
                const double den = rate.section('/', 1, 1).toDouble();
                result.frameRate = num > 0 && den > 0 ? num / den : 0.0;
                result.videoDuration = stream.value("duration").toString().toDouble();
            }
            result.video << stream.value("codec_name").toString();
        } else if (type == "audio") {
            result.audio << stream.value("codec_name").toString();
        }
    }
    result.ok = !result.format.isEmpty();
    return result;
}

double videoTime(const engine::Writer& writer) {
    return writer.property(engine::kPropStatVideoTime).toDouble();
}

// Starts one writer per row on `source`, into `folder`.
std::vector<std::unique_ptr<engine::Writer>> startAll(engine::Object& source, const std::vector<Row>& rows,
                                                      const QString& folder) {
    std::vector<std::unique_ptr<engine::Writer>> writers;
    for (const Row& row : rows) {
        auto writer = std::make_unique<engine::Writer>();
        writer->setOutput(QDir(folder).filePath(row.fileName()), row.parameters());
        writer->start(&source);
        writers.push_back(std::move(writer));
    }
    return writers;
}

bool allReached(const std::vector<std::unique_ptr<engine::Writer>>& writers, double seconds) {
    for (const auto& writer : writers)
        if (videoTime(*writer) < seconds) return false;
    return true;
}

}  // namespace

TEST(WriterCombinations, OfferedOnThisMachine) {
    const std::vector<Row> rows = rowsOf();
    std::map<QString, int> formats;
    for (const Row& row : rows) ++formats[row.format];
    // The broadcast formats this machine's GStreamer writes.
    for (const char* format : {"mov", "mxf", "mkv", "mp4", "ts", "avi"})
        EXPECT_TRUE(formats.count(format)) << format;
    const auto offers = [&](const char* format, const char* video, const char* audio) {
        bool video_ = false, audio_ = false;
        for (const Row& row : rows) {
            if (row.format != format) continue;
            video_ = video_ || row.video == video;
            audio_ = audio_ || row.audio == audio;
        }
        return video_ && audio_;
    };
    EXPECT_TRUE(offers("mov", "avenc_prores_ks", "pcm24"));
    EXPECT_TRUE(offers("mov", "avenc_dvvideo", "pcm"));
    EXPECT_TRUE(offers("mov", "x265enc", "pcm24"));
    EXPECT_TRUE(offers("mxf", "avenc_dnxhd", "pcm24"));
    EXPECT_TRUE(offers("mxf", "x264enc", "pcm24"));
    for (const Row& row : rows) {
        EXPECT_FALSE(probeName(row.video).startsWith('<')) << row.name().toStdString();
        EXPECT_FALSE(probeName(row.audio).startsWith('<')) << row.name().toStdString();
    }
}

TEST(WriterCombinations, EachRecordsThreeReadableSeconds) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    const std::vector<Row> rows = rowsOf();
    ASSERT_FALSE(rows.empty());
    for (std::size_t first = 0; first < rows.size(); first += kBatch) {
        const std::vector<Row> batch(
            rows.begin() + static_cast<std::ptrdiff_t>(first),
            rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + kBatch)));
        auto writers = startAll(*source, batch, dir.path());
        ASSERT_TRUE(waitUntil([&] { return allReached(writers, 3.0); }, 60000));
        for (auto& writer : writers) writer->close();
        for (const Row& row : batch) {
            SCOPED_TRACE(row.name().toStdString());
            const Probe file = probe(dir.filePath(row.fileName()));
            ASSERT_TRUE(file.ok) << "ffprobe cannot read it";
            EXPECT_EQ(file.format, probeName(row.format));
            EXPECT_EQ(file.video, QStringList{probeName(row.video)});
            EXPECT_EQ(file.audio, QStringList{probeName(row.audio)});
            ASSERT_GT(file.frameRate, 0.0);
            // Three seconds of pictures, and no encoder's clock gone astray (a file of hours).
            EXPECT_GE(file.videoPackets / file.frameRate, 2.9) << file.videoPackets << " frames";
            // On a loaded machine a slow encoder's pictures lag behind the sound, which the file then
            // holds for longer; the pictures' own times must still make a few seconds.
            EXPECT_LT(file.videoDuration, 10.0);
        }
    }
}

// The recording child: records one container's rows into the folder named in its environment until
// it is killed.
TEST(WriterCombinationsChild, RecordsUntilKilled) {
    const QString job = qEnvironmentVariable(kChildEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of KilledRecordingKeepsThreeSeconds";
    const QString folder = job.section('|', 0, 0);
    const QString format = job.section('|', 1, 1);
    auto source = makeTestSource();
    source->start();
    auto writers = startAll(*source, rowsOf(format), folder);
    // Four and a half seconds handed to every encoder: on a loaded machine the pictures taken may run
    // ahead of those encoded.
    const auto encoded = [&] {
        for (const auto& writer : writers)
            if (writer->property(engine::kPropStatVideoFramesWritten).toInt() < 135) return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(encoded, 90000));
    QFile ready(QDir(folder).filePath(format + ".ready"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    waitUntil([] { return false; }, 100000);
    ADD_FAILURE() << "was not killed";
}

// One case per container, so that each runs in a process of its own beside the others.
class KilledRecording : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledRecording, KeepsThreeSeconds) {
    const QString format = QString::fromLatin1(GetParam());
    const std::vector<Row> rows = rowsOf(format);
    if (rows.empty()) GTEST_SKIP() << "the writer offers no " << GetParam() << " on this machine";
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, dir.path() + "|" + format);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WriterCombinationsChild.RecordsUntilKilled"});
    struct KillChild {  // it never outlives a failed check
        QProcess& process;
        ~KillChild() {
            if (process.state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
                process.waitForFinished(5000);
            }
        }
    } killChild{child};
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(format + ".ready")); }, 100000));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name().toStdString());
        const Probe file = probe(dir.filePath(row.fileName()));
        ASSERT_TRUE(file.ok) << "ffprobe cannot read the killed recording";
        EXPECT_EQ(file.video, QStringList{probeName(row.video)});
        EXPECT_EQ(file.audio, QStringList{probeName(row.audio)});
        // Killed with four and a half seconds encoded: MP4/MOV lose at most their last one-second
        // fragment, the others only what the muxer still held.
        ASSERT_GT(file.frameRate, 0.0);
        EXPECT_GE(file.videoPackets / file.frameRate, 3.0)
            << file.videoPackets << " frames at " << file.frameRate << " per second";
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, KilledRecording, ::testing::Values("avi", "mp4", "mov", "mkv", "ts", "mxf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
