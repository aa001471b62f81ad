#pragma once
// Short media files made at test time with ffmpeg, and ffprobe's reading of a file as the engine's
// "file::info::" texts, so inspection tests compare against the reference tool on the same file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

#include "engine/media/media_info.h"

namespace testing_support {

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a command-line tool to its end (bounded by `timeoutMs`) and keeps what it printed on stdout.
inline ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(timeoutMs)) return run;
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

// Half a second of ffmpeg's test picture at `size` ("1280x720") with a 48 kHz tone, encoded by the
// container's defaults plus `codecArguments`. Returns false when ffmpeg could not make it.
inline bool makeTestClip(const QString& path, const QString& size, const QStringList& codecArguments) {
    QStringList arguments{
        "-v", "error", "-nostdin", "-y",
        "-f", "lavfi", "-i",       QStringLiteral("testsrc=size=%1:rate=25:duration=0.5").arg(size),
        "-f", "lavfi", "-i",       "sine=duration=0.5:sample_rate=48000"};
    arguments << codecArguments << "-shortest" << path;
    const ToolRun run = runTool("ffmpeg", arguments);
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

// Half a second of tone alone, in the container the file name asks for.
inline bool makeTestTone(const QString& path) {
    const ToolRun run = runTool("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                           "sine=duration=0.5:sample_rate=48000", path});
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

// The first `bytes` bytes of `source` as a new file at `target`: a copy cut short mid-write.
inline bool writeTruncatedCopy(const QString& source, const QString& target, qint64 bytes) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    const QByteArray head = in.read(bytes);
    return head.size() == bytes && out.write(head) == bytes;
}

// What `ffprobe -show_format -show_streams` reports for `path`, as the ten inspection texts: the
// first video stream that is not cover art; its duration, else the container's; bit rate in whole
// kb/s. Nothing when ffprobe cannot read the file.
inline std::optional<engine::MediaInfo> ffprobeInfo(const QString& path) {
    const ToolRun run =
        runTool("ffprobe", {"-v", "error", "-of", "json", "-show_format", "-show_streams", path});
    if (!run.finished || run.exitCode != 0) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    const QJsonObject format = root.value("format").toObject();
    if (format.isEmpty()) return std::nullopt;
    const auto text = [](const QJsonValue& value, const char* missing) {
        if (value.isUndefined()) return std::string(missing);
        if (value.isDouble()) return QString::number(value.toInteger()).toStdString();
        return value.toString().toStdString();
    };

    engine::MediaInfo info;
    info[engine::kInfoFormat] = text(format.value("format_name"), "");
    QJsonObject video;
    for (const QJsonValue& stream : root.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        if (object.value("codec_type").toString() == "video" &&
            object.value("disposition").toObject().value("attached_pic").toInt() == 0) {
            video = object;
            break;
        }
    }
    const bool hasVideo = !video.isEmpty();
    const auto videoText = [&](const char* key, const char* missing) {
        return hasVideo ? text(video.value(key), missing) : std::string();
    };
    info[engine::kInfoVideoCodec] = videoText("codec_name", "unknown");
    info[engine::kInfoVideoCodecName] = videoText("codec_long_name", "unknown");
    info[engine::kInfoVideoCodecTag] = videoText("codec_tag_string", "");
    info[engine::kInfoVideoWidth] = videoText("width", "");
    info[engine::kInfoVideoHeight] = videoText("height", "");
    info[engine::kInfoVideoDisplayAr] = videoText("display_aspect_ratio", "N/A");
    info[engine::kInfoVideoDuration] =
        hasVideo ? (video.contains("duration") ? text(video.value("duration"), "")
                                               : text(format.value("duration"), "N/A"))
                 : std::string();
    const QJsonValue bitRate = format.value("bit_rate");
    info[engine::kInfoBitrate] = bitRate.isUndefined()
                                     ? std::string("N/A")
                                     : QString::number(bitRate.toString().toLongLong() / 1000).toStdString();
    info[engine::kInfoSize] = text(format.value("size"), "N/A");
    return info;
}

}  // namespace testing_support
