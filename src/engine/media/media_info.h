#pragma once
// Reads a media file's information (container, first video stream, duration, bit rate, size) as the
// engine's "file::info::" text properties. The texts use ffprobe's names and value forms, so what the
// desk stores and shows is what `ffprobe -show_format -show_streams` prints for the same file.
// Free function, no state: callers (the inspection, the player's playlist items) call it per file.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace engine {

inline constexpr const char* kInfoFormat = "file::info::format";
inline constexpr const char* kInfoVideoCodec = "file::info::video.0::codec";
inline constexpr const char* kInfoVideoCodecName = "file::info::video.0::codec_name";
inline constexpr const char* kInfoVideoCodecTag = "file::info::video.0::codec_tag";
inline constexpr const char* kInfoVideoWidth = "file::info::video.0::width";
inline constexpr const char* kInfoVideoHeight = "file::info::video.0::height";
inline constexpr const char* kInfoVideoDisplayAr = "file::info::video.0::display_ar";
inline constexpr const char* kInfoVideoDuration = "file::info::video.0::duration";
inline constexpr const char* kInfoBitrate = "file::info::bitrate";
inline constexpr const char* kInfoSize = "file::info::size";

// The ten properties in the order the inspection reads them.
inline constexpr std::array<const char*, 10> kMediaInfoProperties = {
    kInfoFormat,      kInfoVideoCodec,     kInfoVideoCodecName, kInfoVideoCodecTag, kInfoVideoWidth,
    kInfoVideoHeight, kInfoVideoDisplayAr, kInfoVideoDuration,  kInfoBitrate,       kInfoSize};

using MediaInfo = std::map<std::string, std::string>;

// A damaged file can keep the probe busy, or a slow share stall its reads; callers on the user-interface
// thread rely on this bound.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{5000};

// Opens the regular file at `path` and returns all ten properties (UTF-8 texts), or nothing when the
// file is missing, not a regular file, not media, or cannot be probed within `timeLimit`.
// Blocks the calling thread while it probes; safe to call from any thread.
//
// Values, as ffprobe prints them:
//  - format: format_name ("mov,mp4,m4a,3gp,3g2,mj2", "avi", "matroska,webm", "mpegts", "mxf" ...).
//  - video.0: the first video stream that is not an attached picture (cover art is not the clip's
//    picture). codec = codec_name, codec_name = codec_long_name, codec_tag = codec_tag_string ("avc1",
//    "[0][0][0][0]"), width, height, display_ar = display_aspect_ratio ("16:9", "N/A" when the sample
//    aspect ratio is unknown). All empty when the file has no video stream.
//  - duration: the video stream's duration in seconds with six decimals ("5.000000"); when the stream
//    carries none (Matroska, NUT) the container's duration, which is what the operator means by the
//    clip's length; "N/A" when neither is known.
//  - bitrate: the container's bit rate in whole kb/s, truncated (bit_rate / 1000), the figure ffprobe
//    shows as "bitrate: N kb/s"; digits only so that any locale reads it; "N/A" when unknown.
//  - size: the file size in bytes; "N/A" when it cannot be told.
std::optional<MediaInfo> readMediaInfo(const std::string& path,
                                       std::chrono::milliseconds timeLimit = kProbeTimeLimit);

}  // namespace engine
