// The recording writer on the built-in test sources: files that ffprobe reads, with the codecs the
// configuration names, readable even when the recording process is killed; its state and duration
// reading; refusals that leave it stopped; the configuration and its parameter text.

#include "engine/consumers/writer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <optional>
#include <set>

#include "engine/consumers/preview.h"
#include "engine/consumers/writer_config.h"
#include "engine/core/error.h"
#include "slow_elements.h"
#include "support/media_fixtures.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::runTool;
using testing_support::waitUntil;

// Set in the environment of a child process that records until it is killed: "<file>|<parameters>".
constexpr const char* kChildEnv = "VARNEL_WRITER_CHILD";

struct Probe {
    bool ok = false;
    QString format;
    std::vector<QString> video;  // codec names of the video streams
    std::vector<QString> audio;
    int videoPackets = 0;
    double frameRate = 0.0;  // of the first video stream; 0 when unknown
    double duration = 0.0;   // of the first video stream, else of the file; 0 when unknown
};

// "30000/1001" and the like as a number; 0 when it is not a fraction of two positive numbers.
double fraction(const QString& text) {
    const double num = text.section('/', 0, 0).toDouble();
    const double den = text.section('/', 1, 1).toDouble();
    return num > 0 && den > 0 ? num / den : 0.0;
}

Probe probe(const QString& path) {
    Probe result;
    const auto run = runTool(
        "ffprobe", {"-v", "error", "-count_packets", "-of", "json", "-show_format", "-show_streams", path});
    if (!run.finished || run.exitCode != 0) return result;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    result.format = root.value("format").toObject().value("format_name").toString();
    result.duration = root.value("format").toObject().value("duration").toString().toDouble();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        if (type == "video") {
            if (result.video.empty()) {
                result.videoPackets = stream.value("nb_read_packets").toString().toInt();
                result.frameRate = fraction(stream.value("r_frame_rate").toString());
                if (stream.contains("duration"))
                    result.duration = stream.value("duration").toString().toDouble();
            }
            result.video.push_back(stream.value("codec_name").toString());
        } else if (type == "audio") {
            result.audio.push_back(stream.value("codec_name").toString());
        }
    }
    result.ok = !result.format.isEmpty();
    return result;
}

double videoTime(const engine::Writer& writer) {
    return writer.property(engine::kPropStatVideoTime).toDouble();
}

// Records `seconds` of video (as the writer counts it) into `path` and closes the file.
void record(engine::Object& source, engine::Writer& writer, const QString& path, const QString& parameters,
            double seconds) {
    writer.setOutput(path, parameters);
    writer.start(&source);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= seconds; }, 20000)) << path.toStdString();
    writer.close();
}

TEST(Writer, DefaultRecordingIsAviWithH264VideoAndPcmAudio) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    engine::Writer writer;
    const QString path = dir.filePath("00000001.avi");
    writer.setOutput(path, QString());
    writer.start(source.get());
    EXPECT_EQ(writer.state(), engine::kStateRunning);

    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 0.5; }, 10000));
    const double early = videoTime(writer);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= early + 1.0; }, 10000));
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    // The reading is the text the recording tick converts: seconds with a point.
    EXPECT_TRUE(writer.property(engine::kPropStatVideoTime).contains('.'));

    writer.close();
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    const double written = videoTime(writer);
    const Probe file = probe(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.format, "avi");
    EXPECT_EQ(file.video, std::vector<QString>{"h264"});
    EXPECT_EQ(file.audio, std::vector<QString>{"pcm_s16le"});
    EXPECT_NEAR(file.duration, written, 0.25);
    EXPECT_GE(file.videoPackets, static_cast<int>(written * 29.97) - 2);

    // Every picture received went into the file once, even though the encoder starts slowly: nothing
    // lost on the way, nothing repeated.
    const auto count = [&](const char* name) { return writer.property(name).toLongLong(); };
    const qint64 received = count(engine::kPropStatVideoFrames);
    EXPECT_GT(received, 30);
    EXPECT_EQ(count(engine::kPropStatVideoFramesWritten), received);
    EXPECT_EQ(count(engine::kPropStatVideoFramesRepeated), 0);
    EXPECT_EQ(count(engine::kPropStatVideoFramesSkipped), 0);
    EXPECT_EQ(file.videoPackets, received);
}

TEST(Writer, RefusalsThrowAndLeaveTheWriterStopped) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    struct Case {
        const char* name;
        QString file;
        QString parameters;
        const char* named;  // what the message must name
    };
    const Case cases[] = {
        {"missing folder", dir.filePath("no/such/folder/x.avi"), "", "no/such/folder"},
        {"unknown key", dir.filePath("a.avi"), "colour=red", "colour"},
        {"unknown attribute", dir.filePath("b.avi"), "video::sharpness=3", "video::sharpness"},
        {"bad value", dir.filePath("c.avi"), "video=x264enc;video::bitrate=fast", "bitrate"},
        {"value out of range", dir.filePath("d.avi"), "video::key-int-max=-4", "key-int-max"},
        {"container not offered", dir.filePath("e.avi"), "format=wmv", "wmv"},
        {"codec the container cannot take", dir.filePath("f.mp4"), "format=mp4\naudio=pcm", "pcm"},
        {"no entry form", dir.filePath("g.avi"), "format", "format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Writer writer;
        const QString before = writer.configuration().configText();
        try {
            writer.setOutput(c.file, c.parameters);
            writer.start(source.get());
            ADD_FAILURE() << "no error";
        } catch (const engine::Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.named))) << error.what();
        }
        EXPECT_EQ(writer.state(), engine::kStateClosed);
        EXPECT_EQ(writer.configuration().configText(), before);
        EXPECT_FALSE(QFile::exists(c.file));
    }
    engine::Writer unset;
    EXPECT_THROW(unset.start(source.get()), engine::Error);
    EXPECT_EQ(unset.state(), engine::kStateClosed);
}

TEST(Writer, UnwritableFileThrowsNamingIt) {
    auto source = makeTestSource();
    source->start();
    // A folder that exists and where no one, not even the administrator, can create a file.
    const QString path = QStringLiteral("/proc/varnel_writer_test.avi");
    engine::Writer writer;
    writer.setOutput(path, QString());
    try {
        writer.start(source.get());
        ADD_FAILURE() << "no error";
    } catch (const engine::Error& error) {
        EXPECT_TRUE(error.message().contains(path)) << error.what();
        EXPECT_TRUE(error.message().contains("cannot start")) << error.what();
    }
    EXPECT_EQ(writer.state(), engine::kStateClosed);
}

TEST(Writer, PreviewOfTheSameSourceKeepsItsFrames) {
    QTemporaryDir dir;
    engine_testing::PreviewedTestSource live;
    ASSERT_TRUE(waitUntil([&] { return live.previewFrames() >= 5; }));

    engine::Writer writer;
    writer.setOutput(dir.filePath("with_preview.avi"), QString());
    writer.start(live.source.get());
    const auto atStart = live.previewFrames();
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 1.0; }, 10000));
    // About 30 frames a second reach the preview while the writer records (allow for a busy machine).
    EXPECT_GE(live.previewFrames(), atStart + 15);
    writer.close();
    const auto atClose = live.previewFrames();
    ASSERT_TRUE(waitUntil([&] { return live.previewFrames() >= atClose + 10; }));
    EXPECT_EQ(live.preview.state(), engine::kStateRunning);
}

TEST(Writer, AnEncoderThatFallsBehindNeverHoldsUpTheProducer) {
    // The producer's own thread hands each buffer to the file: an encoder slower than the source must
    // cost the file pictures, never the producer or its other consumers their pace.
    QTemporaryDir dir;
    engine_testing::PreviewedTestSource live;
    ASSERT_TRUE(waitUntil([&] { return live.previewFrames() >= 5; }));

    // Every picture entering the H.264 encoder waits 100 ms: an encoder at a third of the source's pace.
    std::optional<engine_testing::SlowElements> slowed(std::in_place, "x264enc", 100);
    engine::Writer writer;
    writer.setOutput(dir.filePath("slow.avi"), QString());
    writer.start(live.source.get());
    const auto received = [&] { return writer.property(engine::kPropStatVideoFrames).toLongLong(); };
    ASSERT_TRUE(waitUntil([&] { return received() >= 5; }, 10000));
    const auto previewAt = live.previewFrames();
    const auto receivedAt = received();
    QElapsedTimer clock;
    clock.start();
    const bool arrived = waitUntil([&] { return received() >= receivedAt + 120; }, 20000);
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 written = writer.property(engine::kPropStatVideoFramesWritten).toLongLong();
    slowed.reset();
    ASSERT_TRUE(arrived) << "the writer received " << received() - receivedAt << " pictures in " << seconds
                         << " s";
    // 120 pictures reached the writer at the source's pace, and the preview kept pace beside it
    // (bounds allow for a busy machine)...
    EXPECT_LT(seconds, 7.0);
    EXPECT_GE(live.previewFrames() - previewAt, static_cast<unsigned long long>(seconds * 29.97 / 2));
    // ...while the encoder fell further behind than the file's queue holds.
    EXPECT_LT(written + 45, received()) << "the encoder kept up, or the producer waited for it";
    writer.close();
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    EXPECT_EQ(live.preview.state(), engine::kStateRunning);
    // The file holds what the encoder took, whole; the frame rate lock repeated pictures for the rest.
    const Probe file = probe(dir.filePath("slow.avi"));
    ASSERT_TRUE(file.ok);
    EXPECT_GT(writer.property(engine::kPropStatVideoFramesRepeated).toLongLong(), 0);
}

TEST(Writer, EmptyOutputOnARunningWriterFinishesTheFile) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    engine::Writer writer;
    const QString path = dir.filePath("ended.mkv");
    writer.setOutput(path, QString());
    writer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 0.5; }, 10000));
    writer.setOutput(QString(), QString());
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    writer.close();  // what STOP does afterwards: nothing left to finish
    const Probe file = probe(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.format, "matroska,webm");  // the extension chose the container
    EXPECT_EQ(file.video.size(), 1u);
}

TEST(Writer, ProducerRestartPausesAndContinuesTheSameFile) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    engine::Writer writer;
    const QString path = dir.filePath("restart.avi");
    writer.setOutput(path, QString());
    writer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 0.6; }, 10000));
    source->close();
    EXPECT_EQ(writer.state(), engine::kStatePaused);
    const double beforeRestart = videoTime(writer);
    writer.start(source.get());  // REC on a paused writer: nothing changes
    EXPECT_EQ(writer.state(), engine::kStatePaused);
    source->start();
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= beforeRestart + 0.6; }, 10000));
    writer.close();
    const double written = videoTime(writer);
    const Probe file = probe(path);
    ASSERT_TRUE(file.ok);
    EXPECT_NEAR(file.duration, written, 0.3);
}

TEST(Writer, SplitChannelsWritesOneStereoTrackPerPair) {
    QTemporaryDir dir;
    auto source = makeTestSource(engine::kVideoQvga2997, engine::kAudio48k16Ch8);
    source->start();
    engine::Writer writer;
    const QString path = dir.filePath("split.mkv");
    record(*source, writer, path, "format=mkv\nsplit_channels=true", 0.5);
    const Probe file = probe(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.audio.size(), 4u);
}

// Every codec the configuration offers records a file that ffprobe reads with that codec.
TEST(Writer, EveryOfferedCodecRecordsAReadableFile) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    const std::map<QString, QString> ffprobeName = {
        {"x264enc", "h264"},           {"x265enc", "hevc"},    {"avenc_mpeg4", "mpeg4"},
        {"jpegenc", "mjpeg"},          {"avenc_ffv1", "ffv1"}, {"vp9enc", "vp9"},
        {"avenc_prores_ks", "prores"}, {"pcm", "pcm_s16le"},   {"avenc_aac", "aac"},
        {"lamemp3enc", "mp3"},         {"avenc_mp2", "mp2"},   {"avenc_ac3", "ac3"},
        {"flacenc", "flac"},           {"opusenc", "opus"},    {"avenc_dnxhd", "dnxhd"},
        {"avenc_dvvideo", "dvvideo"},  {"pcm24", "pcm_s24le"}};
    engine::WriterConfig config;
    std::set<QString> done;
    for (int f = 0; f < config.optionCount(engine::kWriterItemFormat); ++f) {
        const QString format = config.optionName(engine::kWriterItemFormat, f);
        config.select(engine::kWriterItemFormat, format);
        for (const char* item : {engine::kWriterItemVideo, engine::kWriterItemAudio}) {
            for (int c = 0; c < config.optionCount(item); ++c) {
                const QString codec = config.optionName(item, c);
                if (!done.insert(codec).second) continue;  // each codec once, in its first container
                SCOPED_TRACE((format + " " + codec).toStdString());
                const bool video = QString::fromLatin1(item) == engine::kWriterItemVideo;
                const QString path = dir.filePath(codec + "." + format);
                engine::Writer writer;
                record(*source, writer, path,
                       QStringLiteral("format=%1;%2=%3").arg(format, video ? "video" : "audio", codec), 0.4);
                const Probe file = probe(path);
                ASSERT_TRUE(file.ok);
                const std::vector<QString>& streams = video ? file.video : file.audio;
                ASSERT_EQ(streams.size(), 1u);
                // Timestamps the encoder got wrong would show as a file of hours, or of nothing.
                EXPECT_GE(file.duration, 0.3);
                EXPECT_LT(file.duration, 5.0);
                ASSERT_TRUE(ffprobeName.count(codec)) << "no expected name for a new codec";
                EXPECT_EQ(streams[0], ffprobeName.at(codec));
            }
        }
    }
    EXPECT_TRUE(done.count("x264enc"));
    EXPECT_TRUE(done.count("pcm"));
}

// A stop pressed right after the start still leaves a file with a picture to show, in every container.
TEST(Writer, ClosedAtOnceAfterTheStartHoldsAPictureInEveryOfferedContainer) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    ASSERT_TRUE(waitUntil([&] { return source->state() == engine::kStateRunning; }, 20000));
    engine::WriterConfig config;
    for (int f = 0; f < config.optionCount(engine::kWriterItemFormat); ++f) {
        const QString format = config.optionName(engine::kWriterItemFormat, f);
        SCOPED_TRACE(format.toStdString());
        const QString path = dir.filePath("instant." + format);
        engine::Writer writer;
        writer.setOutput(path, "format=" + format);
        writer.start(source.get());
        writer.close();
        const Probe file = probe(path);
        ASSERT_TRUE(file.ok) << "ffprobe cannot read the file";
        ASSERT_EQ(file.video.size(), 1u);
        EXPECT_GE(file.videoPackets, 1);
        EXPECT_EQ(file.audio.size(), 1u);
    }
}

// The recording child: records into the file named in its environment until it is killed.
TEST(WriterChild, RecordsUntilKilled) {
    const QString job = qEnvironmentVariable(kChildEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of KilledRecordingStaysReadable";
    const QString path = job.section('|', 0, 0);
    auto source = makeTestSource();
    source->start();
    engine::Writer writer;
    writer.setOutput(path, job.section('|', 1));
    writer.start(source.get());
    // About four seconds in, the parent may kill this process at any moment.
    // Every container's child records at once, so on a loaded machine (or in a sanitizer build) the
    // four seconds take a good while to come.
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 4.0; }, 60000));
    QFile ready(path + ".ready");
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    waitUntil([] { return false; }, 90000);
    ADD_FAILURE() << "was not killed";
}

TEST(Writer, KilledRecordingStaysReadableInEveryOfferedContainer) {
    QTemporaryDir dir;
    engine::WriterConfig config;
    struct Child {
        QString format;
        QString path;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Child> children;
    struct KillAll {  // no child outlives a failed check
        std::vector<Child>& children;
        ~KillAll() {
            for (Child& child : children)
                if (child.process->state() != QProcess::NotRunning) {
                    ::kill(static_cast<pid_t>(child.process->processId()), SIGKILL);
                    child.process->waitForFinished(5000);
                }
        }
    } killAll{children};
    // One child per container, all at once: the recordings are small and the wait is shared.
    for (int f = 0; f < config.optionCount(engine::kWriterItemFormat); ++f) {
        Child child;
        child.format = config.optionName(engine::kWriterItemFormat, f);
        child.path = dir.filePath("killed." + child.format);
        child.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The same picture codec everywhere: the container is what is being tried.
        env.insert(kChildEnv, child.path + "|format=" + child.format + "\nvideo=x264enc");
        child.process->setProcessEnvironment(env);
        child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.process->start(QCoreApplication::applicationFilePath(),
                             {"--gtest_filter=WriterChild.RecordsUntilKilled"});
        children.push_back(std::move(child));
    }
    for (Child& child : children) {
        SCOPED_TRACE(child.format.toStdString());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(child.path + ".ready"); }, 60000));
        ::kill(static_cast<pid_t>(child.process->processId()), SIGKILL);
        ASSERT_TRUE(child.process->waitForFinished(5000));
        EXPECT_EQ(child.process->exitStatus(), QProcess::CrashExit);
        const Probe file = probe(child.path);
        ASSERT_TRUE(file.ok) << "ffprobe cannot read the killed recording";
        ASSERT_EQ(file.video.size(), 1u);
        EXPECT_EQ(file.video[0], "h264");
        // Killed about four seconds in, at most the last one-second fragment is lost: the frames
        // that can be read still make three seconds of video.
        ASSERT_GT(file.frameRate, 0.0);
        EXPECT_GE(file.videoPackets / file.frameRate, 3.0)
            << file.videoPackets << " frames at " << file.frameRate << " per second, duration "
            << file.duration << " s";
    }
}

TEST(WriterConfig, ListsComeFromTheRegistry) {
    engine::WriterConfig config;
    std::vector<QString> formats;
    for (int i = 0; i < config.optionCount(engine::kWriterItemFormat); ++i)
        formats.push_back(config.optionName(engine::kWriterItemFormat, i));
    EXPECT_NE(std::find(formats.begin(), formats.end(), "avi"), formats.end());
    EXPECT_EQ(config.selectedName(engine::kWriterItemFormat), "avi");
    EXPECT_EQ(config.selectedName(engine::kWriterItemVideo), "x264enc");
    EXPECT_EQ(config.selectedName(engine::kWriterItemAudio), "pcm");
    EXPECT_EQ(config.optionCount("format::subtitles"), 0);
    EXPECT_THROW(config.optionName(engine::kWriterItemFormat, 99), engine::Error);

    for (const QString& format : formats) {
        SCOPED_TRACE(format.toStdString());
        const auto attributes = config.select(engine::kWriterItemFormat, format);
        EXPECT_GT(config.optionCount(engine::kWriterItemVideo), 0);
        EXPECT_GT(config.optionCount(engine::kWriterItemAudio), 0);
        EXPECT_EQ(attributes->value(engine::kAttributeNetwork), "0");
        EXPECT_TRUE(attributes->value(engine::kAttributeExtensions).split(',').contains(format));
        EXPECT_THROW(attributes->setValue(engine::kAttributeExtensions, "xyz"), engine::Error);
    }

    // Attributes are the encoder's properties, described for the editor.
    config.select(engine::kWriterItemFormat, "avi");
    const auto x264 = config.select(engine::kWriterItemVideo, "x264enc");
    std::map<QString, QString> types;
    for (int i = 0; i < x264->count(); ++i)
        types[x264->nameAt(i)] = x264->describe(x264->nameAt(i), engine::kAttributeType);
    EXPECT_EQ(types["speed-preset"], "option");
    EXPECT_EQ(types["bitrate"], "uint");
    EXPECT_EQ(types["dct8x8"], "bool");
    EXPECT_EQ(types["tune"], "flags");
    EXPECT_FALSE(types.count("name"));  // framework properties are not codec attributes
    EXPECT_TRUE(x264->describe("speed-preset", engine::kAttributeOptions).split(',').contains("ultrafast"));
    EXPECT_EQ(x264->describe("speed-preset", engine::kAttributeDefault), "ultrafast");
    EXPECT_FALSE(x264->describe("bitrate", engine::kAttributeHelp).isEmpty());
    EXPECT_EQ(x264->value("bitrate"), "");
    x264->setValue("bitrate", "5000");
    EXPECT_EQ(config.selectedAttributes(engine::kWriterItemVideo)->value("bitrate"), "5000");
    EXPECT_THROW(x264->setValue("bitrate", "lots"), engine::Error);
    EXPECT_EQ(x264->value("bitrate"), "5000");
    x264->setValue("speed-preset", "2");  // enum values by number come back by name
    EXPECT_EQ(x264->value("speed-preset"), "superfast");

    // Recording robustness is not the operator's to undo.
    const auto mp4 = config.select(engine::kWriterItemFormat, "mp4");
    for (int i = 0; i < mp4->count(); ++i) EXPECT_NE(mp4->nameAt(i), "fragment-duration");
}

// Whether GStreamer has loaded the plugin called `name` into this process; nullopt when the machine
// does not have it.
std::optional<bool> pluginLoaded(const char* name) {
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), name);
    if (plugin == nullptr) return std::nullopt;
    const bool loaded = gst_plugin_is_loaded(plugin);
    gst_object_unref(plugin);
    return loaded;
}

TEST(WriterConfig, AnEncoderPluginIsLoadedOnlyWhenItsAttributesAreAsked) {
    // Listing every option and planning the default recording reads the registry's cache alone: the
    // plugins of encoders the recording does not use stay unloaded, their libraries unmapped.
    engine::WriterConfig config;
    for (int f = 0; f < config.optionCount(engine::kWriterItemFormat); ++f) {
        config.select(engine::kWriterItemFormat, config.optionName(engine::kWriterItemFormat, f));
        for (const char* item : {engine::kWriterItemVideo, engine::kWriterItemAudio})
            for (int i = 0; i < config.optionCount(item); ++i)
                EXPECT_FALSE(config.optionName(item, i).isEmpty());
    }
    config.select(engine::kWriterItemFormat, "avi");
    EXPECT_EQ(config.plan().video.factory, "x264enc");

    struct Case {
        const char* plugin;
        const char* format;
        const char* item;
        const char* option;
        const char* attribute;  // one of the encoder's own properties
    };
    const Case cases[] = {
        {"x265", "mkv", engine::kWriterItemVideo, "x265enc", "speed-preset"},
        {"vpx", "mkv", engine::kWriterItemVideo, "vp9enc", "deadline"},
        {"lame", "mkv", engine::kWriterItemAudio, "lamemp3enc", "bitrate"},
        {"flac", "mkv", engine::kWriterItemAudio, "flacenc", "quality"},
        {"opus", "mkv", engine::kWriterItemAudio, "opusenc", "bitrate"},
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::optional<bool> before = pluginLoaded(c.plugin);
        if (!before) continue;  // not installed here, so not offered either
        EXPECT_FALSE(*before);
        config.select(engine::kWriterItemFormat, c.format);
        const auto attributes = config.select(c.item, c.option);
        bool found = false;
        for (int i = 0; i < attributes->count(); ++i) found = found || attributes->nameAt(i) == c.attribute;
        EXPECT_TRUE(found);
        EXPECT_EQ(pluginLoaded(c.plugin), std::optional<bool>(true));
        ++tried;
    }
    EXPECT_GT(tried, 0) << "none of the optional encoder plugins is installed";
}

TEST(WriterConfig, ParameterTextRoundTrip) {
    engine::WriterConfig config;
    const auto format = config.select(engine::kWriterItemFormat, "mov");
    format->setValue(engine::kAttributeSplitChannels, "1");
    config.select(engine::kWriterItemVideo, "x264enc")->setValue("bitrate", "12000");
    config.selectedAttributes(engine::kWriterItemVideo)->setValue("tune", "zerolatency+fastdecode");
    config.select(engine::kWriterItemAudio, "avenc_aac")->setValue("bitrate", "192000");
    const QString text = config.configText(engine::kWriterConfigParameters);
    EXPECT_TRUE(text.contains("format=mov")) << text.toStdString();
    EXPECT_TRUE(text.contains("video::bitrate=12000")) << text.toStdString();
    EXPECT_TRUE(text.contains("split_channels=true")) << text.toStdString();

    engine::WriterConfig other;
    EXPECT_TRUE(other.applyText(text));
    EXPECT_EQ(other.configText(), text);
    EXPECT_EQ(other.selectedName(engine::kWriterItemAudio), "avenc_aac");
    EXPECT_EQ(other.plan().splitChannels, true);

    // Separators, blanks, comments and quotes are all one text.
    engine::WriterConfig written;
    written.applyText(
        " format = mov ; # a comment\r\nvideo=x264enc;video::bitrate=\"12000\"\n"
        "video::tune=zerolatency+fastdecode;audio=avenc_aac;audio::bitrate=192000;"
        "split_channels=TRUE");
    EXPECT_EQ(written.configText(), text);

    // A text without a format applies on top; an empty one changes nothing.
    EXPECT_FALSE(other.applyText("video::bitrate=9000"));
    EXPECT_EQ(other.selectedAttributes(engine::kWriterItemVideo)->value("bitrate"), "9000");
    EXPECT_FALSE(other.applyText(""));
    EXPECT_EQ(other.selectedName(engine::kWriterItemFormat), "mov");
    EXPECT_TRUE(other.followExtension("MKV"));
    EXPECT_EQ(other.selectedName(engine::kWriterItemFormat), "mkv");
    EXPECT_FALSE(other.followExtension("xyz"));
}

}  // namespace

// The first video stream's size and rate and the first audio stream's channels and rate, by ffprobe.
struct Shape {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int channels = 0;
    int sampleRate = 0;
};
Shape shapeOf(const QString& path) {
    Shape shape;
    const auto run = runTool("ffprobe", {"-v", "error", "-of", "json", "-show_streams", path});
    if (!run.finished || run.exitCode != 0) return shape;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.output).object().value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video" && shape.width == 0) {
            shape.width = stream.value("width").toInt();
            shape.height = stream.value("height").toInt();
            shape.frameRate = fraction(stream.value("r_frame_rate").toString());
        } else if (stream.value("codec_type").toString() == "audio" && shape.channels == 0) {
            shape.channels = stream.value("channels").toInt();
            shape.sampleRate = stream.value("sample_rate").toString().toInt();
        }
    }
    return shape;
}

TEST(Writer, GivenFormatsShapeTheFileAndOtherwiseTheSourceDoes) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    struct Row {
        const char* name;
        int videoCode;  // 0: no format given
        int audioCode;
        Shape expected;
    } rows[] = {
        {"the source's own", 0, 0, {320, 240, 30000.0 / 1001.0, 2, 48000}},
        {"VGA 30p, mono", engine::kVideoVga30, engine::kAudio48k16Mono, {640, 480, 30.0, 1, 48000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::Writer writer;
        EXPECT_EQ(writer.videoFormatCount(engine::kSideInput), 0);
        EXPECT_EQ(writer.videoFormatCount(engine::kSideOutput),
                  static_cast<int>(engine::videoFormatTable().size()));
        if (row.videoCode != 0) {
            writer.setVideoFormat(engine::kSideOutput, *engine::videoFormatByCode(row.videoCode));
            writer.setAudioFormat(engine::kSideOutput, *engine::audioFormatByCode(row.audioCode));
            int index = -1;
            EXPECT_EQ(writer.currentVideoFormat(engine::kSideOutput, &index).code, row.videoCode);
        }
        const QString path = dir.filePath(QStringLiteral("%1.mkv").arg(row.videoCode));
        record(*source, writer, path, QString(), 0.5);
        const Shape shape = shapeOf(path);
        EXPECT_EQ(shape.width, row.expected.width);
        EXPECT_EQ(shape.height, row.expected.height);
        EXPECT_NEAR(shape.frameRate, row.expected.frameRate, 0.01);
        EXPECT_EQ(shape.channels, row.expected.channels);
        EXPECT_EQ(shape.sampleRate, row.expected.sampleRate);
    }
}

TEST(Writer, AFileWrittenToReplaceAnotherTakesItsNameOnlyWhenWhole) {
    QTemporaryDir dir;
    auto source = makeTestSource();
    source->start();
    const QString path = dir.filePath("replaced.ts");
    const QByteArray earlier("an earlier file");
    const auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    engine::Writer writer;
    writer.setProperty(engine::kPropReplaceWhenComplete, "true");
    writer.setOutput(path, QString());
    writer.start(source.get());
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer) >= 0.5; }, 10000));
    EXPECT_EQ(contents(), earlier) << "the earlier file stays while the new one is written";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    writer.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"replaced.ts"});
    const Probe file = probe(path);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.format, "mpegts");
    EXPECT_GE(file.duration, 0.4);

    // A writer that never got a picture (its source never ran) leaves the file as it was.
    engine::LiveSource idle;
    const QByteArray whole = contents();
    writer.setOutput(path, QString());
    writer.start(&idle);
    writer.close();
    EXPECT_EQ(contents(), whole);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"replaced.ts"});
}
