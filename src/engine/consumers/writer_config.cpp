/*
 * Holds the writer's choice of container, video codec and audio codec as positions in the catalog,
 * plus the attribute values set for each option. It turns that choice into parameter text, reads
 * it back from text, and resolves it into a WriterPlan. Every public call goes through one shared
 * State. Attribute handles share that State and look up their option by name on every call, so
 * they follow the object they came from. Selecting an option clears its stored values, and
 * selecting a format also moves both codecs to the first entry of that format's lists. applyText
 * works on a copy of the State and stores the copy only when every entry applies.
 */
#include "engine/consumers/writer_config.h"

#include <QHash>
#include <QStringList>
#include <map>
#include <optional>

#include "engine/consumers/writer_catalog.h"
#include "engine/consumers/writer_config_text.h"
#include "engine/core/element_properties.h"
#include "engine/core/error.h"

namespace engine {

namespace {

// Checks a value text against an attribute and gives it back in its normal form; throws Error.
QString normalise(const WriterOption& option, const WriterAttribute& attribute, const QString& text) {
    // Wraps a reason in a message naming the value, the attribute and the option. The Error is
    // returned rather than thrown, so call sites write throw refuse(...).
    const auto refuse = [&](const QString& why) {
        return Error(QStringLiteral("The value \"%1\" does not fit the attribute \"%2\" of %3: %4")
                         .arg(text, attribute.name, option.name, why));
    };
    // A read-only attribute accepts only its default, which comes back unchanged; any other text
    // throws without the wrapped message.
    if (attribute.readOnly) {
        if (text == attribute.defaultText) return text;
        throw Error(
            QStringLiteral("The attribute \"%1\" of %2 cannot be changed.").arg(attribute.name, option.name));
    }
    if (attribute.spec == nullptr) {  // the writer's own boolean attributes
        // Any whole number counts as a boolean: " 2 " gives "true" and "0" gives "false".
        // Otherwise only true or false in any letter case is taken, so "yes" is refused. Only
        // these two spellings reach the store, which is why plan() can compare with "true".
        const QString lower = text.trimmed().toLower();
        bool isNumber = false;
        const long long number = lower.toLongLong(&isNumber);
        if (isNumber) return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
        if (lower == "true" || lower == "false") return lower;
        throw refuse(QStringLiteral("it takes true or false."));
    }
    // Attributes backed by an element property are checked by normalisedPropertyValue, given a
    // property description assembled from the attribute's fields; its message becomes the reason
    // in the wrapped Error.
    try {
        return normalisedPropertyValue({attribute.name, attribute.type, attribute.defaultText,
                                        attribute.options, attribute.help, attribute.spec},
                                       text);
    } catch (const Error& error) {
        throw refuse(error.message());
    }
}

// The values 0, 1 and 2 index the what[] and prefixes[] tables and begin each State key, so the
// order must stay Format, Video, Audio.
enum class Item { Format, Video, Audio };

// An unknown name gives nullopt, which optionCount turns into 0 and itemOrThrow turns into an
// Error.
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

// format indexes writerCatalog().formats; video and audio index the codec lists of that format.
// The copy constructor, assignment and applyText copy the whole struct.
struct WriterConfig::State {
    std::size_t format = 0;
    std::size_t video = 0;
    std::size_t audio = 0;
    // Values set, per option: key "item/option".
    std::map<QString, QHash<QString, QString>> values;

    const WriterFormat& formatInfo() const { return writerCatalog().formats[format]; }
    // The Format item has no codec list, because its options are the formats themselves and
    // count() and optionAt() handle it apart; hence the empty static list.
    const std::vector<WriterOption>& options(Item item) const {
        static const std::vector<WriterOption> none;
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
        return item == Item::Format ? writerCatalog().formats.size() : options(item).size();
    }
    const WriterOption& optionAt(Item item, std::size_t index) const {
        return item == Item::Format ? writerCatalog().formats[index].option : options(item)[index];
    }
    std::size_t selected(Item item) const {
        return item == Item::Format ? format : item == Item::Video ? video : audio;
    }
    const WriterOption& selectedOption(Item item) const { return optionAt(item, selected(item)); }
    // Example: key(Item::Video, "x264enc") is "1/x264enc", so an encoder name used under both
    // video and audio never shares values.
    static QString key(Item item, const QString& option) {
        return QString::number(static_cast<int>(item)) + '/' + option;
    }
    // operator[] creates an empty entry on first use, so this also serves to clear an option that
    // was never set.
    QHash<QString, QString>& valuesOf(Item item, const QString& option) { return values[key(item, option)]; }
    // Empty means unset: setValue removes an attribute instead of storing empty text, and the
    // callers read empty as the default.
    QString valueOf(Item item, const QString& option, const QString& attribute) const {
        auto it = values.find(key(item, option));
        return it == values.end() ? QString() : it->second.value(attribute);
    }

    // Searches by name. A new format puts both codecs back at position 0 and clears their values.
    // The chosen option's own values are cleared in every case, even when it was already selected.
    // A name that is not found changes nothing.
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
        // Indexed by Item. For a codec the message also names the format it was looked for in, and
        // it lists every name the item offers.
        static const char* const what[] = {"container format", "video codec", "audio codec"};
        QStringList offered;
        for (std::size_t i = 0; i < count(item); ++i) offered << optionAt(item, i).name;
        throw Error(QStringLiteral("The %1 \"%2\" is not offered%3; the choices are: %4.")
                        .arg(QString::fromLatin1(what[static_cast<int>(item)]), name,
                             item == Item::Format ? QString()
                                                  : QStringLiteral(" for %1").arg(formatInfo().option.name),
                             offered.join(QStringLiteral(", "))));
    }

    // Looks the option up by name in the current lists, so a name kept from before a format change
    // is refused. Empty text unsets the attribute. Other text is stored only in normalised form,
    // and a refused value leaves the stored one as it was.
    void setValue(Item item, const QString& option, const QString& attribute, const QString& text) {
        const WriterOption* info = nullptr;
        for (std::size_t i = 0; i < count(item) && info == nullptr; ++i)
            if (optionAt(item, i).name == option) info = &optionAt(item, i);
        if (info == nullptr)
            throw Error(QStringLiteral("The option \"%1\" is no longer offered.").arg(option));
        const WriterAttribute* a = info->find(attribute);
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
    // Holds the option by name rather than by index or reference, so each call resolves it again
    // against the State as it is now.
    OptionAttributes(std::shared_ptr<WriterConfig::State> state, Item item, QString option)
        : state_(std::move(state)), item_(item), option_(std::move(option)) {}

    int count() const override { return static_cast<int>(info().attributes().size()); }
    QString nameAt(int index) const override {
        if (index < 0 || index >= count())
            throw Error(QStringLiteral("%1 has no attribute number %2.").arg(option_).arg(index));
        return info().attributes()[static_cast<std::size_t>(index)].name;
    }
    // Read-only attributes always read as their default; the others read as the stored text, which
    // is empty when unset.
    QString value(const QString& name) const override {
        const WriterAttribute& a = attribute(name);
        return a.readOnly ? a.defaultText : state_->valueOf(item_, option_, name);
    }
    // `what` picks one described field; an unrecognised selector gives empty text rather than an
    // Error.
    QString describe(const QString& name, int what) const override {
        const WriterAttribute& a = attribute(name);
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
    // Runs the same checks as applyText through State::setValue; an empty value unsets the
    // attribute.
    void setValue(const QString& name, const QString& value) override {
        state_->setValue(item_, option_, name, value);
    }

private:
    // After a format change, a handle for a codec of the old format throws here instead of reading
    // some other option's attributes.
    const WriterOption& info() const {
        for (std::size_t i = 0; i < state_->count(item_); ++i)
            if (state_->optionAt(item_, i).name == option_) return state_->optionAt(item_, i);
        throw Error(QStringLiteral("The option \"%1\" is no longer offered.").arg(option_));
    }
    const WriterAttribute& attribute(const QString& name) const {
        const WriterAttribute* a = info().find(name);
        if (a == nullptr) throw Error(QStringLiteral("%1 has no attribute \"%2\".").arg(option_, name));
        return *a;
    }

    std::shared_ptr<WriterConfig::State> state_;
    Item item_;
    QString option_;
};

}  // namespace

// Needs at least one catalog format. Selecting avi also moves both codecs to the first entries of
// AVI's lists; select throws if avi is not offered.
WriterConfig::WriterConfig() : state_(std::make_shared<State>()) {
    if (writerCatalog().formats.empty())
        throw Error(
            "The writer cannot record: no container format with its encoders is installed. Install the "
            "GStreamer plugin packages (good, bad, ugly and libav).");
    state_->select(Item::Format, QStringLiteral("avi"));
}

WriterConfig::~WriterConfig() = default;

// A new State per copy keeps the copies independent; handles taken from the original keep reading
// the original.
WriterConfig::WriterConfig(const WriterConfig& other) : state_(std::make_shared<State>(*other.state_)) {}

// Copies into the existing State instead of replacing the pointer, so handles already handed out
// see the new contents.
WriterConfig& WriterConfig::operator=(const WriterConfig& other) {
    if (this != &other) *state_ = *other.state_;
    return *this;
}

// Unlike the other accessors, an unknown item gives 0 instead of throwing.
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

// The handle is made only after select succeeds, so a refused name hands out nothing and changes
// nothing.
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

// The argument is not read. split_channels is always written, as "false" when unset. Unset and
// read-only attributes are left out, which matches the cleared values that applyText's selections
// start from. Values that would not read back as they are get quoted by configEntryText.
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
        const WriterOption& option = state_->selectedOption(item);
        for (const WriterAttribute& a : option.attributes()) {
            // split_channels already has its own line without a prefix; skipping it here keeps it
            // from appearing twice.
            if (item == Item::Format && a.name == kAttributeSplitChannels) continue;
            const QString value = state_->valueOf(item, option.name, a.name);
            if (value.isEmpty() || a.readOnly) continue;
            lines << configEntryText(QString::fromLatin1(prefixes[static_cast<int>(item)]) + a.name, value);
        }
    }
    return lines.join('\n');
}

// Entries are only collected while reading, so a malformed one throws before anything changes. For
// a repeated format, video or audio key, the last one wins. Attribute entries apply in text order,
// so a later duplicate overrides an earlier one.
bool WriterConfig::applyText(const QString& text) {
    struct Entry {
        QString key;
        QString value;
    };
    std::optional<QString> format, video, audio;
    std::vector<std::pair<Item, Entry>> attributes;
    readConfigText(text, [&](const QString& key, const QString& value) {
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
    });
    // The copy keeps the state untouched on failure. Selections come before attributes because
    // selecting clears values. A video key picks from the codecs of the format just selected.
    State next = *state_;
    if (format) next.select(Item::Format, *format);
    if (video) next.select(Item::Video, *video);
    if (audio) next.select(Item::Audio, *audio);
    for (const auto& [item, entry] : attributes) {
        const WriterOption& option = next.selectedOption(item);
        // Checked against the option selected in the copy, so an attribute of a codec named in the
        // same text is found.
        if (option.find(entry.key) == nullptr) {
            static const char* const prefixes[] = {"format::", "video::", "audio::"};
            throw Error(
                QStringLiteral("The codec parameter \"%1%2\" is not known: %3 has no such attribute.")
                    .arg(QString::fromLatin1(prefixes[static_cast<int>(item)]), entry.key, option.name));
        }
        next.setValue(item, option.name, entry.key, entry.value);
    }
    *state_ = next;
    // True whenever the text named a format, even the one already selected.
    return format.has_value();
}

// Example: with mp4 selected, "MKV" becomes "mkv", and the first catalog format listing it is
// selected, which resets codecs and attributes. An extension the current format already writes
// returns false and keeps the settings.
bool WriterConfig::followExtension(const QString& extension) {
    const QString wanted = extension.toLower();
    if (wanted.isEmpty() || state_->formatInfo().extensions.contains(wanted)) return false;
    for (const WriterFormat& format : writerCatalog().formats) {
        if (!format.extensions.contains(wanted)) continue;
        state_->select(Item::Format, format.option.name);
        return true;
    }
    return false;
}

// Compared in lower case; an empty extension never matches.
bool writerWritesExtension(const QString& extension) {
    return !extension.isEmpty() && writerExtensions().contains(extension.toLower());
}

// Keeps catalog order; an extension listed by two formats appears twice.
QStringList writerExtensions() {
    QStringList extensions;
    for (const WriterFormat& format : writerCatalog().formats) extensions << format.extensions;
    return extensions;
}

// Each element starts from the option's catalog element. For each property-backed attribute it
// appends the set value, or the default when writerDefault is marked. Any other attribute is left
// off, so the element keeps its own setting.
WriterPlan WriterConfig::plan() const {
    WriterPlan plan;
    const auto resolve = [this](Item item) {
        const WriterOption& option = state_->selectedOption(item);
        WriterElement element = option.element;
        for (const WriterAttribute& a : option.attributes()) {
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
    // value(0) gives empty text for a format without extensions.
    plan.extension = state_->formatInfo().extensions.value(0);
    // normalise stores booleans only as "true" or "false", so a plain comparison is enough; an
    // unset value counts as false.
    plan.splitChannels =
        state_->valueOf(Item::Format, state_->formatInfo().option.name, kAttributeSplitChannels) == "true";
    return plan;
}

}  // namespace engine
