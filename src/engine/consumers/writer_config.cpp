#include "engine/consumers/writer_config.h"

#include <gst/gst.h>

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <map>

#include "engine/core/element_properties.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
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
// AVI, Matroska and MPEG-TS stay readable without their closing index.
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
         {"x264enc", "avenc_mpeg4", "jpegenc"},
         {"pcm", "lamemp3enc", "avenc_mp2", "avenc_aac", "avenc_ac3"}},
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
         {"x264enc", "x265enc", "avenc_prores_ks", "jpegenc"},
         {"pcm", "avenc_aac", "lamemp3enc"}},
        {"mkv",
         "matroskamux",
         "mkv",
         {},
         {},
         {"x264enc", "x265enc", "avenc_ffv1", "vp9enc", "avenc_prores_ks", "jpegenc"},
         {"pcm", "avenc_aac", "lamemp3enc", "avenc_ac3", "flacenc", "opusenc"}},
        {"ts",
         "mpegtsmux",
         "ts",
         {},
         {},
         {"x264enc", "x265enc", "avenc_mpeg4"},
         {"avenc_aac", "avenc_mp2", "avenc_ac3", "lamemp3enc", "opusenc"}},
    };
    return list;
}

// One attribute of an option, as the editor and the parameter text see it.
struct AttributeInfo {
    QString name;
    QString type;
    QString help;
    QString defaultText;  // the writer's default (its own where it has one, else the element's)
    QString options;
    bool writerDefault = false;  // the default differs from the element's and must be applied
    bool readOnly = false;
    GParamSpec* spec = nullptr;  // owned by its element class, which stays loaded for the process
};

struct OptionInfo {
    QString name;
    WriterElement element;  // factory, parser, raw format; properties are the fixed ones
    std::vector<AttributeInfo> attributes;

    const AttributeInfo* find(const QString& attribute) const {
        for (const AttributeInfo& a : attributes)
            if (a.name == attribute) return &a;
        return nullptr;
    }
};

struct FormatInfo {
    OptionInfo option;
    QStringList extensions;
    std::vector<OptionInfo> video;  // the default first
    std::vector<OptionInfo> audio;
};

// Checks a value text against an attribute and gives it back in its normal form; throws Error.
QString normalise(const OptionInfo& option, const AttributeInfo& attribute, const QString& text) {
    const auto refuse = [&](const QString& why) {
        return Error(QStringLiteral("The value \"%1\" does not fit the attribute \"%2\" of %3: %4")
                         .arg(text, attribute.name, option.name, why));
    };
    if (attribute.readOnly) {
        if (text == attribute.defaultText) return text;
        throw Error(
            QStringLiteral("The attribute \"%1\" of %2 cannot be changed.").arg(attribute.name, option.name));
    }
    if (attribute.spec == nullptr) {  // the writer's own boolean attributes
        const QString lower = text.trimmed().toLower();
        bool isNumber = false;
        const long long number = lower.toLongLong(&isNumber);
        if (isNumber) return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
        if (lower == "true" || lower == "false") return lower;
        throw refuse(QStringLiteral("it takes true or false."));
    }
    try {
        return normalisedPropertyValue({attribute.name, attribute.type, attribute.defaultText,
                                        attribute.options, attribute.help, attribute.spec},
                                       text);
    } catch (const Error& error) {
        throw refuse(error.message());
    }
}

// An element's settable properties as attributes, less the `hidden` ones and those `fixed`;
// `writerDefaults` replace the element's defaults.
std::vector<AttributeInfo> elementAttributes(GstElementFactory* factory, const Defaults& writerDefaults,
                                             const Defaults& fixed, const std::vector<const char*>& hidden) {
    std::vector<AttributeInfo> attributes;
    for (const ElementProperty& property : settableProperties(factory)) {
        const auto named = [&](const char* n) { return property.name == QLatin1String(n); };
        if (std::any_of(hidden.begin(), hidden.end(), named)) continue;
        if (std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) { return named(f.first); })) continue;
        AttributeInfo attribute;
        attribute.name = property.name;
        attribute.type = property.type;
        attribute.help = property.help;
        attribute.defaultText = property.defaultText;
        attribute.options = property.options;
        attribute.spec = property.spec;
        attributes.push_back(attribute);
    }
    for (const auto& [name, value] : writerDefaults) {
        for (AttributeInfo& attribute : attributes) {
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
std::optional<OptionInfo> codecOption(const CodecCandidate& candidate, GstElementFactory* muxer) {
    OptionInfo option;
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
        output.reset(gst_caps_from_string("audio/x-raw, format=(string)S16LE"));
    CapsPtr accepted = padTemplateCaps(muxer, GST_PAD_SINK);
    if (!gst_caps_can_intersect(output.get(), accepted.get())) return std::nullopt;
    if (encoder) option.attributes = elementAttributes(encoder.get(), candidate.defaults, {}, {});
    return option;
}

struct Catalog {
    std::vector<FormatInfo> formats;
};

const Catalog& catalog() {
    static const Catalog built = [] {
        initialize();
        Catalog c;
        for (const ContainerCandidate& container : containerCandidates()) {
            GstObjectPtr<GstElementFactory> muxer(gst_element_factory_find(container.muxer));
            if (!muxer) continue;
            FormatInfo format;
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

            AttributeInfo network{
                QString::fromLatin1(kAttributeNetwork),
                QStringLiteral("int"),
                QStringLiteral("Not 0 for a network stream; recordings are files (read only)"),
                QStringLiteral("0"),
                {},
                false,
                true,
                nullptr};
            AttributeInfo extensions{
                QString::fromLatin1(kAttributeExtensions),
                QStringLiteral("string"),
                QStringLiteral("File extensions of this format, the usual one first (read only)"),
                format.extensions.join(','),
                {},
                false,
                true,
                nullptr};
            AttributeInfo split{
                QString::fromLatin1(kAttributeSplitChannels),
                QStringLiteral("bool"),
                QStringLiteral("Write a source with more than two audio channels as stereo tracks of "
                               "its own, channels 1-2, 3-4 and so on"),
                QStringLiteral("false"),
                QStringLiteral("true,false"),
                false,
                false,
                nullptr};
            format.option.attributes = {network, extensions, split};
            for (AttributeInfo& a : elementAttributes(muxer.get(), {}, container.fixed, container.hidden))
                format.option.attributes.push_back(a);
            c.formats.push_back(format);
        }
        return c;
    }();
    return built;
}

enum class Item { Format, Video, Audio };

std::optional<Item> itemOf(const QString& name) {
    if (name == kWriterItemFormat) return Item::Format;
    if (name == kWriterItemVideo) return Item::Video;
    if (name == kWriterItemAudio) return Item::Audio;
    return std::nullopt;
}

Item itemOrThrow(const QString& name) {
    if (auto item = itemOf(name)) return *item;
    throw Error(QStringLiteral("The writer has no configuration item \"%1\".").arg(name));
}

}  // namespace

struct WriterConfig::State {
    std::size_t format = 0;
    std::size_t video = 0;
    std::size_t audio = 0;
    // Values set, per option: key "item/option".
    std::map<QString, QHash<QString, QString>> values;

    const FormatInfo& formatInfo() const { return catalog().formats[format]; }
    const std::vector<OptionInfo>& options(Item item) const {
        static const std::vector<OptionInfo> none;
        switch (item) {
            case Item::Video:
                return formatInfo().video;
            case Item::Audio:
                return formatInfo().audio;
            case Item::Format:
                break;
        }
        return none;
    }
    std::size_t count(Item item) const {
        return item == Item::Format ? catalog().formats.size() : options(item).size();
    }
    const OptionInfo& optionAt(Item item, std::size_t index) const {
        return item == Item::Format ? catalog().formats[index].option : options(item)[index];
    }
    std::size_t selected(Item item) const {
        return item == Item::Format ? format : item == Item::Video ? video : audio;
    }
    const OptionInfo& selectedOption(Item item) const { return optionAt(item, selected(item)); }
    static QString key(Item item, const QString& option) {
        return QString::number(static_cast<int>(item)) + '/' + option;
    }
    QHash<QString, QString>& valuesOf(Item item, const QString& option) { return values[key(item, option)]; }
    QString valueOf(Item item, const QString& option, const QString& attribute) const {
        auto it = values.find(key(item, option));
        return it == values.end() ? QString() : it->second.value(attribute);
    }

    void select(Item item, const QString& name) {
        for (std::size_t i = 0; i < count(item); ++i) {
            if (optionAt(item, i).name != name) continue;
            switch (item) {
                case Item::Format:
                    format = i;
                    video = 0;
                    audio = 0;
                    valuesOf(Item::Video, selectedOption(Item::Video).name).clear();
                    valuesOf(Item::Audio, selectedOption(Item::Audio).name).clear();
                    break;
                case Item::Video:
                    video = i;
                    break;
                case Item::Audio:
                    audio = i;
                    break;
            }
            valuesOf(item, name).clear();
            return;
        }
        static const char* const what[] = {"container format", "video codec", "audio codec"};
        QStringList offered;
        for (std::size_t i = 0; i < count(item); ++i) offered << optionAt(item, i).name;
        throw Error(QStringLiteral("The %1 \"%2\" is not offered%3; the choices are: %4.")
                        .arg(QString::fromLatin1(what[static_cast<int>(item)]), name,
                             item == Item::Format ? QString()
                                                  : QStringLiteral(" for %1").arg(formatInfo().option.name),
                             offered.join(QStringLiteral(", "))));
    }

    void setValue(Item item, const QString& option, const QString& attribute, const QString& text) {
        const OptionInfo* info = nullptr;
        for (std::size_t i = 0; i < count(item) && info == nullptr; ++i)
            if (optionAt(item, i).name == option) info = &optionAt(item, i);
        if (info == nullptr)
            throw Error(QStringLiteral("The option \"%1\" is no longer offered.").arg(option));
        const AttributeInfo* a = info->find(attribute);
        if (a == nullptr) throw Error(QStringLiteral("%1 has no attribute \"%2\".").arg(option, attribute));
        if (text.isEmpty()) {
            valuesOf(item, option).remove(attribute);
            return;
        }
        valuesOf(item, option).insert(attribute, normalise(*info, *a, text));
    }
};

namespace {

// The attributes of one option, read and written through the configuration's state.
class OptionAttributes : public Attributes {
public:
    OptionAttributes(std::shared_ptr<WriterConfig::State> state, Item item, QString option)
        : state_(std::move(state)), item_(item), option_(std::move(option)) {}

    int count() const override { return static_cast<int>(info().attributes.size()); }
    QString nameAt(int index) const override {
        if (index < 0 || index >= count())
            throw Error(QStringLiteral("%1 has no attribute number %2.").arg(option_).arg(index));
        return info().attributes[static_cast<std::size_t>(index)].name;
    }
    QString value(const QString& name) const override {
        const AttributeInfo& a = attribute(name);
        return a.readOnly ? a.defaultText : state_->valueOf(item_, option_, name);
    }
    QString describe(const QString& name, int what) const override {
        const AttributeInfo& a = attribute(name);
        switch (what) {
            case kAttributeHelp:
                return a.help;
            case kAttributeType:
                return a.type;
            case kAttributeDefault:
                return a.defaultText;
            case kAttributeOptions:
                return a.options;
            default:
                return {};
        }
    }
    void setValue(const QString& name, const QString& value) override {
        state_->setValue(item_, option_, name, value);
    }

private:
    const OptionInfo& info() const {
        for (std::size_t i = 0; i < state_->count(item_); ++i)
            if (state_->optionAt(item_, i).name == option_) return state_->optionAt(item_, i);
        throw Error(QStringLiteral("The option \"%1\" is no longer offered.").arg(option_));
    }
    const AttributeInfo& attribute(const QString& name) const {
        const AttributeInfo* a = info().find(name);
        if (a == nullptr) throw Error(QStringLiteral("%1 has no attribute \"%2\".").arg(option_, name));
        return *a;
    }

    std::shared_ptr<WriterConfig::State> state_;
    Item item_;
    QString option_;
};

// Splits a parameter text into entries at line breaks and at ';' outside double quotes.
QStringList splitEntries(const QString& text) {
    QStringList entries;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ';' || c == '\n' || c == '\r')) {
            entries << current;
            current.clear();
            continue;
        }
        current += c;
    }
    entries << current;
    return entries;
}

QString unquote(const QString& value) {
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) return value;
    QString plain;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

QString quoteIfNeeded(const QString& value) {
    static const QString special = QStringLiteral(";\n\r\"#=");
    const bool plain =
        std::none_of(value.begin(), value.end(), [](QChar c) { return special.contains(c); }) &&
        value.trimmed() == value;
    if (plain) return value;
    QString quoted = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

WriterConfig::WriterConfig() : state_(std::make_shared<State>()) {
    if (catalog().formats.empty())
        throw Error(
            "The writer cannot record: no container format with its encoders is installed. Install the "
            "GStreamer plugin packages (good, bad, ugly and libav).");
    state_->select(Item::Format, QStringLiteral("avi"));
}

WriterConfig::~WriterConfig() = default;

WriterConfig::WriterConfig(const WriterConfig& other) : state_(std::make_shared<State>(*other.state_)) {}

WriterConfig& WriterConfig::operator=(const WriterConfig& other) {
    if (this != &other) *state_ = *other.state_;
    return *this;
}

int WriterConfig::optionCount(const QString& item) const {
    const auto which = itemOf(item);
    return which ? static_cast<int>(state_->count(*which)) : 0;
}

QString WriterConfig::optionName(const QString& item, int index) const {
    const Item which = itemOrThrow(item);
    if (index < 0 || index >= static_cast<int>(state_->count(which)))
        throw Error(QStringLiteral("The writer item \"%1\" has no option number %2.").arg(item).arg(index));
    return state_->optionAt(which, static_cast<std::size_t>(index)).name;
}

std::shared_ptr<Attributes> WriterConfig::select(const QString& item, const QString& name) {
    const Item which = itemOrThrow(item);
    state_->select(which, name);
    return std::make_shared<OptionAttributes>(state_, which, name);
}

QString WriterConfig::selectedName(const QString& item) const {
    return state_->selectedOption(itemOrThrow(item)).name;
}

int WriterConfig::selectedIndex(const QString& item) const {
    return static_cast<int>(state_->selected(itemOrThrow(item)));
}

std::shared_ptr<Attributes> WriterConfig::selectedAttributes(const QString& item) const {
    const Item which = itemOrThrow(item);
    return std::make_shared<OptionAttributes>(state_, which, state_->selectedOption(which).name);
}

QString WriterConfig::configText(int) const {
    QStringList lines;
    const QString format = state_->selectedOption(Item::Format).name;
    lines << QStringLiteral("format=") + format;
    lines << QStringLiteral("video=") + state_->selectedOption(Item::Video).name;
    lines << QStringLiteral("audio=") + state_->selectedOption(Item::Audio).name;
    const QString split = state_->valueOf(Item::Format, format, kAttributeSplitChannels);
    lines << QStringLiteral("split_channels=") + (split.isEmpty() ? QStringLiteral("false") : split);
    static const char* const prefixes[] = {"format::", "video::", "audio::"};
    for (Item item : {Item::Format, Item::Video, Item::Audio}) {
        const OptionInfo& option = state_->selectedOption(item);
        for (const AttributeInfo& a : option.attributes) {
            if (item == Item::Format && a.name == kAttributeSplitChannels) continue;
            const QString value = state_->valueOf(item, option.name, a.name);
            if (value.isEmpty() || a.readOnly) continue;
            lines << QString::fromLatin1(prefixes[static_cast<int>(item)]) + a.name + '=' +
                         quoteIfNeeded(value);
        }
    }
    return lines.join('\n');
}

bool WriterConfig::applyText(const QString& text) {
    struct Entry {
        QString key;
        QString value;
    };
    std::optional<QString> format, video, audio;
    std::vector<std::pair<Item, Entry>> attributes;
    for (const QString& raw : splitEntries(text)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty() || entry.startsWith('#')) continue;
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0)
            throw Error(
                QStringLiteral("The codec parameter \"%1\" is not of the form name=value.").arg(entry));
        const QString key = entry.left(equals).trimmed();
        const QString value = unquote(entry.mid(equals + 1).trimmed());
        if (key == QLatin1String("format")) {
            format = value;
        } else if (key == QLatin1String("video")) {
            video = value;
        } else if (key == QLatin1String("audio")) {
            audio = value;
        } else if (key == QLatin1String(kAttributeSplitChannels)) {
            attributes.push_back({Item::Format, {QString::fromLatin1(kAttributeSplitChannels), value}});
        } else if (key.startsWith(QLatin1String("format::")) && key.size() > 8) {
            attributes.push_back({Item::Format, {key.mid(8), value}});
        } else if (key.startsWith(QLatin1String("video::")) && key.size() > 7) {
            attributes.push_back({Item::Video, {key.mid(7), value}});
        } else if (key.startsWith(QLatin1String("audio::")) && key.size() > 7) {
            attributes.push_back({Item::Audio, {key.mid(7), value}});
        } else {
            throw Error(
                QStringLiteral("The codec parameter \"%1\" is not known; the writer takes format, video, "
                               "audio, split_channels and format::, video:: or audio:: attributes.")
                    .arg(key));
        }
    }
    State next = *state_;
    if (format) next.select(Item::Format, *format);
    if (video) next.select(Item::Video, *video);
    if (audio) next.select(Item::Audio, *audio);
    for (const auto& [item, entry] : attributes) {
        const OptionInfo& option = next.selectedOption(item);
        if (option.find(entry.key) == nullptr) {
            static const char* const prefixes[] = {"format::", "video::", "audio::"};
            throw Error(
                QStringLiteral("The codec parameter \"%1%2\" is not known: %3 has no such attribute.")
                    .arg(QString::fromLatin1(prefixes[static_cast<int>(item)]), entry.key, option.name));
        }
        next.setValue(item, option.name, entry.key, entry.value);
    }
    *state_ = next;
    return format.has_value();
}

bool WriterConfig::followExtension(const QString& extension) {
    const QString wanted = extension.toLower();
    if (wanted.isEmpty() || state_->formatInfo().extensions.contains(wanted)) return false;
    for (const FormatInfo& format : catalog().formats) {
        if (!format.extensions.contains(wanted)) continue;
        state_->select(Item::Format, format.option.name);
        return true;
    }
    return false;
}

WriterPlan WriterConfig::plan() const {
    WriterPlan plan;
    const auto resolve = [this](Item item) {
        const OptionInfo& option = state_->selectedOption(item);
        WriterElement element = option.element;
        for (const AttributeInfo& a : option.attributes) {
            if (a.spec == nullptr) continue;  // the writer's own attributes
            const QString value = state_->valueOf(item, option.name, a.name);
            if (!value.isEmpty())
                element.properties.emplace_back(a.name, value);
            else if (a.writerDefault)
                element.properties.emplace_back(a.name, a.defaultText);
        }
        return element;
    };
    plan.muxer = resolve(Item::Format);
    plan.video = resolve(Item::Video);
    plan.audio = resolve(Item::Audio);
    plan.extension = state_->formatInfo().extensions.value(0);
    plan.splitChannels =
        state_->valueOf(Item::Format, state_->formatInfo().option.name, kAttributeSplitChannels) == "true";
    return plan;
}

}  // namespace engine
