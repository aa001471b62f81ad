#include "engine/consumers/writer_catalog.h"

#include <algorithm>
#include <optional>

#include "engine/core/element_properties.h"
#include "engine/core/engine.h"
#include "engine/core/gst_handles.h"

namespace engine {

namespace {

using Defaults = std::vector<std::pair<const char*, const char*>>;

struct CodecCandidate {
    const char* name;
    const char* factory;  // nullptr: uncompressed PCM through audioconvert
    const char* parser;
    const char* rawFormat;
    Defaults defaults;  // the writer's values where the element's own suit offline work, not live capture
};

// Encoders fast enough to follow a live source: H.264 at ultrafast/zerolatency keeps 1080i inside two
// cores, with a key frame about every second so a cut file or a killed recording loses little.
const std::vector<CodecCandidate>& videoCandidates() {
    static const std::vector<CodecCandidate> list = {
        {"x264enc",
         "x264enc",
         "h264parse",
         "I420",
         {{"speed-preset", "ultrafast"},
          {"tune", "zerolatency"},
          {"key-int-max", "30"},
          {"bitrate", "8000"}}},
        {"x265enc",
         "x265enc",
         "h265parse",
         "I420",
         {{"speed-preset", "ultrafast"},
          {"tune", "zerolatency"},
          {"key-int-max", "30"},
          {"bitrate", "8000"}}},
        {"avenc_mpeg4",
         "avenc_mpeg4",
         "mpeg4videoparse",
         "I420",
         {{"bitrate", "8000000"}, {"gop-size", "30"}}},
        {"jpegenc", "jpegenc", "jpegparse", "I420", {}},
        {"avenc_prores_ks", "avenc_prores_ks", nullptr, nullptr, {}},
        // DNxHR at standard quality: any frame rate, intra-frame, light enough for HD on two cores.
        {"avenc_dnxhd", "avenc_dnxhd", nullptr, nullptr, {{"profile", "dnxhr_sq"}}},
        {"avenc_dvvideo", "avenc_dvvideo", nullptr, nullptr, {}},
        {"avenc_ffv1", "avenc_ffv1", nullptr, nullptr, {}},
        {"vp9enc",
         "vp9enc",
         nullptr,
         "I420",
         {{"deadline", "1"}, {"cpu-used", "8"}, {"target-bitrate", "8000000"}, {"keyframe-max-dist", "30"}}},
    };
    return list;
}

const std::vector<CodecCandidate>& audioCandidates() {
    static const std::vector<CodecCandidate> list = {
        {"pcm", nullptr, nullptr, "S16LE", {}},
        {"pcm24", nullptr, nullptr, "S24LE", {}},
        {"avenc_aac", "avenc_aac", "aacparse", nullptr, {}},
        {"lamemp3enc", "lamemp3enc", "mpegaudioparse", nullptr, {}},
        {"avenc_mp2", "avenc_mp2", "mpegaudioparse", nullptr, {}},
        {"avenc_ac3", "avenc_ac3", "ac3parse", nullptr, {}},
        {"flacenc", "flacenc", "flacparse", nullptr, {}},
        {"opusenc", "opusenc", "opusparse", nullptr, {}},
    };
    return list;
}

struct ContainerCandidate {
    const char* name;
    const char* muxer;
    const char* extensions;
    Defaults fixed;                   // set on every recording and not offered as attributes
    std::vector<const char*> hidden;  // muxer properties that would undo the fixed ones
    std::vector<const char*> video;   // the first is the container's default
    std::vector<const char*> audio;
};

// Every pairing below was recorded and read back with ffprobe, also after killing the recorder.
// MP4/MOV are written in fragments of one second, so a killed recording loses at most the last one;
// AVI, Matroska, MPEG-TS and MXF stay readable without their closing index. QuickTime here takes
// neither DNxHD nor MPEG-2 (qtmux has no such input), MXF neither HEVC nor ProRes (mxfmux has none),
// and there is no MPEG-2 (XDCAM) encoder to offer: libav's refuses every frame rate in this
// release, and mjpegtools' ends the whole process on a bit rate or buffer size it does not like.
const std::vector<ContainerCandidate>& containerCandidates() {
    static const std::vector<const char*> qtHidden = {"fragment-duration",
                                                      "fragment-mode",
                                                      "faststart",
                                                      "faststart-file",
                                                      "streamable",
                                                      "moov-recovery-file",
                                                      "reserved-max-duration",
                                                      "reserved-moov-update-period",
                                                      "reserved-bytes-per-sec",
                                                      "reserved-prefill"};
    static const std::vector<ContainerCandidate> list = {
        {"avi",
         "avimux",
         "avi",
         {},
         {},
         {"x264enc", "avenc_mpeg4", "jpegenc", "avenc_dvvideo"},
         {"pcm", "pcm24", "lamemp3enc", "avenc_mp2", "avenc_aac", "avenc_ac3"}},
        {"mp4",
         "mp4mux",
         "mp4",
         {{"fragment-duration", "1000"}, {"fragment-mode", "dash-or-mss"}},
         qtHidden,
         {"x264enc", "x265enc"},
         {"avenc_aac", "lamemp3enc"}},
        {"mov",
         "qtmux",
         "mov",
         {{"fragment-duration", "1000"}, {"fragment-mode", "dash-or-mss"}},
         qtHidden,
         {"x264enc", "x265enc", "avenc_prores_ks", "jpegenc", "avenc_dvvideo"},
         {"pcm", "pcm24", "avenc_aac", "lamemp3enc"}},
        {"mkv",
         "matroskamux",
         "mkv",
         {},
         {},
         {"x264enc", "x265enc", "avenc_ffv1", "vp9enc", "avenc_prores_ks", "jpegenc"},
         {"pcm", "pcm24", "avenc_aac", "lamemp3enc", "avenc_ac3", "flacenc", "opusenc"}},
        {"ts",
         "mpegtsmux",
         "ts",
         {},
         {},
         {"x264enc", "x265enc", "avenc_mpeg4"},
         {"avenc_aac", "avenc_mp2", "avenc_ac3", "lamemp3enc", "opusenc"}},
        // The broadcast exchange format: H.264 or DNxHR with PCM. Without its footer a
        // killed file still reads from its open header. H.264 first: a file whose name
        // alone asks for MXF gets the light encoder, not DNxHR's fixed picture sizes.
        {"mxf",
         "mxfmux",
         "mxf",
         {},
         {},
         {"x264enc", "avenc_dnxhd"},
         {"pcm24", "pcm"}},
    };
    return list;
}

// An element's settable properties as attributes (those of the framework's base classes are already
// left out by settableProperties), less the `hidden` ones and those `fixed`; `writerDefaults` replace
// the element's defaults.
std::vector<WriterAttribute> elementAttributes(GstElementFactory* factory, const Defaults& writerDefaults,
                                               const Defaults& fixed,
                                               const std::vector<const char*>& hidden) {
    std::vector<WriterAttribute> attributes;
    for (const ElementProperty& property : settableProperties(factory)) {
        const auto named = [&](const char* n) { return property.name == QLatin1String(n); };
        if (std::any_of(hidden.begin(), hidden.end(), named)) continue;
        if (std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) { return named(f.first); })) continue;
        WriterAttribute attribute;
        attribute.name = property.name;
        attribute.type = property.type;
        attribute.spec = property.spec;
        attribute.options = property.options;
        attribute.help = property.help;
        attribute.defaultText = property.defaultText;
        attributes.push_back(attribute);
    }
    for (const auto& [name, value] : writerDefaults) {
        for (WriterAttribute& attribute : attributes) {
            if (attribute.name != QLatin1String(name)) continue;
            attribute.defaultText = QString::fromLatin1(value);
            attribute.writerDefault = true;
        }
    }
    return attributes;
}

GstElementFactory* findFactory(const char* name) {
    return name == nullptr ? nullptr : gst_element_factory_find(name);
}

CapsPtr padTemplateCaps(GstElementFactory* factory, GstPadDirection direction) {
    CapsPtr all(gst_caps_new_empty());
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory); l != nullptr; l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (templ->direction != direction) continue;
        all.reset(gst_caps_merge(all.release(), gst_static_pad_template_get_caps(templ)));
    }
    return all;
}

// An encoder (through its parser) the muxer can take, all found in the registry; nothing otherwise.
std::optional<WriterOption> codecOption(const CodecCandidate& candidate, GstElementFactory* muxer) {
    WriterOption option;
    option.name = QString::fromLatin1(candidate.name);
    option.element.option = option.name;
    option.element.factory =
        candidate.factory != nullptr ? QString::fromLatin1(candidate.factory) : QString();
    option.element.parser = candidate.parser != nullptr ? QString::fromLatin1(candidate.parser) : QString();
    option.element.rawFormat =
        candidate.rawFormat != nullptr ? QString::fromLatin1(candidate.rawFormat) : QString();

    GstObjectPtr<GstElementFactory> encoder(findFactory(candidate.factory));
    GstObjectPtr<GstElementFactory> parser(findFactory(candidate.parser));
    if (candidate.factory != nullptr && !encoder) return std::nullopt;
    if (candidate.parser != nullptr && !parser) return std::nullopt;
    CapsPtr output;
    if (parser)
        output = padTemplateCaps(parser.get(), GST_PAD_SRC);
    else if (encoder)
        output = padTemplateCaps(encoder.get(), GST_PAD_SRC);
    else
        output.reset(
            gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, candidate.rawFormat, nullptr));
    CapsPtr accepted = padTemplateCaps(muxer, GST_PAD_SINK);
    if (!gst_caps_can_intersect(output.get(), accepted.get())) return std::nullopt;
    if (encoder)
        option.attributeList = std::make_shared<WriterAttributeList>(
            [factory = candidate.factory, defaults = candidate.defaults] {
                GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
                return found ? elementAttributes(found.get(), defaults, {}, {})
                             : std::vector<WriterAttribute>{};
            });
    return option;
}

}  // namespace

const WriterCatalog& writerCatalog() {
    static const WriterCatalog built = [] {
        initialize();
        WriterCatalog c;
        for (const ContainerCandidate& container : containerCandidates()) {
            GstObjectPtr<GstElementFactory> muxer(gst_element_factory_find(container.muxer));
            if (!muxer) continue;
            WriterFormat format;
            format.option.name = QString::fromLatin1(container.name);
            format.option.element.option = format.option.name;
            format.option.element.factory = QString::fromLatin1(container.muxer);
            for (const auto& [name, value] : container.fixed)
                format.option.element.properties.emplace_back(QString::fromLatin1(name),
                                                              QString::fromLatin1(value));
            format.extensions = QString::fromLatin1(container.extensions).split(',');
            for (const char* name : container.video)
                for (const CodecCandidate& candidate : videoCandidates())
                    if (qstrcmp(candidate.name, name) == 0)
                        if (auto option = codecOption(candidate, muxer.get()))
                            format.video.push_back(*option);
            for (const char* name : container.audio)
                for (const CodecCandidate& candidate : audioCandidates())
                    if (qstrcmp(candidate.name, name) == 0)
                        if (auto option = codecOption(candidate, muxer.get()))
                            format.audio.push_back(*option);
            if (format.video.empty() || format.audio.empty()) continue;

            format.option.attributeList = std::make_shared<WriterAttributeList>(
                [&container, extensions = format.extensions.join(',')] {
                    WriterAttribute network{
                        QString::fromLatin1(kAttributeNetwork),
                        QStringLiteral("int"),
                        QStringLiteral("Not 0 for a network stream; recordings are files (read only)"),
                        QStringLiteral("0"),
                        {},
                        false,
                        true,
                        nullptr};
                    WriterAttribute extensionList{
                        QString::fromLatin1(kAttributeExtensions),
                        QStringLiteral("string"),
                        QStringLiteral("File extensions of this format, the usual one first (read only)"),
                        extensions,
                        {},
                        false,
                        true,
                        nullptr};
                    WriterAttribute split{
                        QString::fromLatin1(kAttributeSplitChannels),
                        QStringLiteral("bool"),
                        QStringLiteral("Write a source with more than two audio channels as stereo tracks "
                                       "of its own, channels 1-2, 3-4 and so on"),
                        QStringLiteral("false"),
                        QStringLiteral("true,false"),
                        false,
                        false,
                        nullptr};
                    std::vector<WriterAttribute> attributes = {network, extensionList, split};
                    GstObjectPtr<GstElementFactory> muxer(gst_element_factory_find(container.muxer));
                    if (muxer)
                        for (WriterAttribute& a :
                             elementAttributes(muxer.get(), {}, container.fixed, container.hidden))
                            attributes.push_back(a);
                    return attributes;
                });
            c.formats.push_back(format);
        }
        return c;
    }();
    return built;
}

}  // namespace engine
