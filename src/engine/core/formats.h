#pragma once
// The engine's one table of video and audio formats. Every format has a numeric code that stays the
// same across versions, because the program stores list positions and device setups refer to codes
// (code 15 is 1080i at 29.97 frames per second). Devices offer the subset of these they can deliver.

#include <QString>
#include <optional>
#include <vector>

namespace engine {

inline constexpr int kVideoNtsc486 = 1;
inline constexpr int kVideoNtsc480 = 2;
inline constexpr int kVideoPal = 3;
inline constexpr int kVideo480p5994 = 4;
inline constexpr int kVideo576p50 = 5;
inline constexpr int kVideo720p50 = 10;
inline constexpr int kVideo720p5994 = 11;
inline constexpr int kVideo720p60 = 12;
inline constexpr int kVideo1080i25 = 13;
inline constexpr int kVideo1080i30 = 14;
inline constexpr int kVideo1080i2997 = 15;
inline constexpr int kVideo1080p2398 = 16;
inline constexpr int kVideo1080p24 = 17;
inline constexpr int kVideo1080p25 = 18;
inline constexpr int kVideo1080p2997 = 19;
inline constexpr int kVideo1080p30 = 20;
inline constexpr int kVideo1080p50 = 21;
inline constexpr int kVideo1080p5994 = 22;
inline constexpr int kVideo1080p60 = 23;
inline constexpr int kVideo720p30 = 24;
inline constexpr int kVideoVga30 = 30;
inline constexpr int kVideoQvga2997 = 31;

inline constexpr int kAudio48k16Stereo = 1;
inline constexpr int kAudio48k16Ch4 = 2;
inline constexpr int kAudio48k16Ch8 = 3;
inline constexpr int kAudio48k16Ch16 = 4;
inline constexpr int kAudio48k32Stereo = 5;
inline constexpr int kAudio48k32Ch8 = 6;
inline constexpr int kAudio48k32Ch16 = 7;
inline constexpr int kAudio44k16Stereo = 8;
inline constexpr int kAudio48k16Mono = 9;

// A video format as the format lists hand it out; the program passes it back unchanged to set it.
struct VideoFormat {
    int code = 0;  // first field: the program reads only this and the name
    QString name;
    int width = 0;
    int height = 0;
    int rateNumerator = 0;  // frames (not fields) per second, as a fraction
    int rateDenominator = 1;
    bool interlaced = false;
    int pixelAspectNumerator = 1;
    int pixelAspectDenominator = 1;
};

struct AudioFormat {
    int code = 0;  // first field
    QString name;
    int rate = 48000;  // samples per second
    int channels = 2;
    int bits = 16;  // signed integer samples
};

// The tables in list order.
const std::vector<VideoFormat>& videoFormatTable();
const std::vector<AudioFormat>& audioFormatTable();

std::optional<VideoFormat> videoFormatByCode(int code);
std::optional<AudioFormat> audioFormatByCode(int code);

}  // namespace engine
