#pragma once
// The configuration of a recording writer: its container format ("format"), the video codec
// ("format::video") and the audio codec ("format::audio") of that format, each an item with a list of
// named options of which one is selected. The options are the containers and encoders of this machine's
// GStreamer registry that the writer knows to leave a readable file even when the program is killed
// mid-recording (fragmented MP4/MOV, Matroska, MPEG-TS, AVI, MXF); the attributes of an option are the
// properties of its element, described for a generic editor, plus the writer's own ones.
//
// The parameter text stores a whole configuration as readable key=value entries, one per line or
// separated by ';'. Blanks around keys and values are ignored, a value may be written in double quotes
// (then ';' and '=' are part of it; \" and \\ inside), empty entries and entries that start with '#' are
// skipped. Keys:
//   format=<container>           a "format" option: avi, mp4, mov, mkv, ts, mxf
//   video=<encoder>              a "format::video" option of that container: x264enc, x265enc, ...
//   audio=<encoder>              a "format::audio" option: pcm (16-bit PCM), avenc_aac, lamemp3enc, ...
//   split_channels=true|false    more than two source channels go into stereo tracks of their own
//   format::<attribute>=<value>  an attribute of the container (a property of its muxer)
//   video::<attribute>=<value>   an attribute of the video encoder, e.g. video::bitrate=8000
//   audio::<attribute>=<value>   an attribute of the audio encoder
// The keys apply in this order whatever their order in the text: format, video, audio, attributes.
// Selecting an option, by name or through the text, selects the container's own codecs (for a format)
// and puts the selected option's attributes back to their defaults, so a text that names the format
// describes the whole configuration. An empty text changes nothing.
//
// A configuration is a value: copies are independent. Attribute handles stay tied to the configuration
// object they came from. User-interface thread.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/consumers/writer_attributes.h"
#include "engine/core/formats.h"

namespace engine {

inline constexpr const char* kWriterItemFormat = "format";
inline constexpr const char* kWriterItemVideo = "format::video";
inline constexpr const char* kWriterItemAudio = "format::audio";

// Argument of configText() for the parameter text handed to the writer with its output.
inline constexpr int kWriterConfigParameters = 1;

// Attributes of every container option.
inline constexpr const char* kAttributeNetwork = "network";        // "0": a file format, never a stream
inline constexpr const char* kAttributeExtensions = "extensions";  // file extensions, comma-separated
inline constexpr const char* kAttributeSplitChannels = "split_channels";  // "true"/"false" ("1"/"0" taken)

// One element of a recording as the configuration resolves it. Engine-internal.
struct WriterElement {
    QString option;     // option name
    QString factory;    // GStreamer element factory; empty for uncompressed PCM
    QString parser;     // parser between encoder and muxer, or empty
    QString rawFormat;  // raw sample or pixel format the encoder is fed ("I420", "S16LE"), or empty
    std::vector<std::pair<QString, QString>> properties;  // property name and value text, in order
};

struct WriterPlan {
    WriterElement muxer;
    WriterElement video;
    WriterElement audio;
    QString extension;  // the container's first extension
    bool splitChannels = false;
    // The file's picture and sound when the writer was given formats; else the producer's own.
    std::optional<VideoFormat> videoFormat;
    std::optional<AudioFormat> audioFormat;
};

// Whether a container of this machine writes files with `extension` (no dot, any letter case).
bool writerWritesExtension(const QString& extension);
// The extensions of the containers offered, in the order offered.
QStringList writerExtensions();

class WriterConfig {
public:
    // The default configuration: AVI with H.264 video (x264enc) and 16-bit PCM audio. Reads the
    // registry on first use in the process; throws Error when no container can be offered.
    WriterConfig();
    ~WriterConfig();
    WriterConfig(const WriterConfig& other);
    WriterConfig& operator=(const WriterConfig& other);

    // Options of an item (0 for an unknown item), in list order.
    int optionCount(const QString& item) const;
    // Throws Error for an unknown item or a position outside the list.
    QString optionName(const QString& item, int index) const;

    // Selects the option called `name` and returns its attributes; throws Error naming the option when
    // the item does not offer it.
    std::shared_ptr<Attributes> select(const QString& item, const QString& name);
    QString selectedName(const QString& item) const;
    int selectedIndex(const QString& item) const;
    // Attributes of the selected option of `item`; throws Error for an unknown item.
    std::shared_ptr<Attributes> selectedAttributes(const QString& item) const;

    // The parameter text of this configuration (`what` is kWriterConfigParameters): the format, the
    // codecs, split_channels and every attribute that is set, one entry per line. applyText() of it on
    // any configuration gives this one back.
    QString configText(int what = kWriterConfigParameters) const;

    // Applies a parameter text; all or nothing. Throws Error naming the first key or value that is not
    // valid. Returns whether the text named the format.
    bool applyText(const QString& text);

    // Selects the container that writes files with `extension` (no dot, any letter case) unless the
    // selected one does already; unknown extensions change nothing. Returns whether it changed.
    bool followExtension(const QString& extension);

    // What a recording with this configuration is made of. Engine-internal.
    WriterPlan plan() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
