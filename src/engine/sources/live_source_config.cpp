/*
 * Reads and writes the live source's XML configuration file. save() writes the root element with
 * its version and object kind, then each device and line, the input formats that have a position
 * in the source's list, and every property, through a QSaveFile. load() first parses the whole
 * file into a Saved record, so a damaged file throws before the source changes. It then applies
 * the properties outside the device pages, the device and line choices, the device-page properties
 * and the formats by code, collecting one sentence for each thing that fails.
 */
#include "engine/sources/live_source_config.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/error.h"
#include "engine/sources/device_property_page.h"
#include "engine/sources/live_source.h"

namespace engine {

namespace {

// read() refuses a file whose root element name, "object" attribute or "version" attribute differs
// from these.
const QString kRoot = QStringLiteral("engine-configuration");
const QString kVersion = QStringLiteral("1");
const QString kObjectKind = QStringLiteral("live-source");

// What read() found in the file. An empty device or line name is left unchosen by load(), and a
// format element that is absent leaves its code nullopt. A repeated element replaces the earlier
// one, while properties keep every entry in file order.
struct Saved {
    QString videoDevice, videoLine, audioDevice, audioLine;
    std::optional<int> videoCode, audioCode;
    std::vector<std::pair<QString, QString>> properties;
};

// Options are ";"-separated "name=value" items, and only "separate-files=true" is accepted. For
// example, " separate-files = true ;" passes, while "separate-files=false" or "x=1" throws. Empty
// options pass.
void checkOptions(const QString& options) {
    for (const QString& item : options.split(QChar(';'), Qt::SkipEmptyParts)) {
        const QString option = item.trimmed();
        if (option.isEmpty()) continue;
        // With no "=", indexOf gives -1, so left(-1) yields the whole option as the name and the
        // value is empty. The value check below then refuses it.
        const qsizetype equals = option.indexOf(QChar('='));
        const QString name = option.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : option.mid(equals + 1).trimmed();
        if (name != QLatin1String("separate-files"))
            throw Error(QStringLiteral("The configuration option \"%1\" is not known.").arg(option));
        if (value != QLatin1String("true"))
            throw Error(
                QStringLiteral(
                    "The engine keeps each object's configuration in a file of its own; \"%1\" cannot be "
                    "honoured.")
                    .arg(option));
    }
}

// nullopt when the "code" attribute is missing or not an integer; the empty value of a missing
// attribute fails toInt.
std::optional<int> codeOf(const QXmlStreamAttributes& attributes) {
    bool ok = false;
    const int code = attributes.value(QLatin1String("code")).toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

Saved read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("The configuration file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    QXmlStreamReader xml(&file);
    Saved saved;
    auto damaged = [&](const QString& why) {
        return Error(QStringLiteral("The configuration file \"%1\" is damaged (line %2): %3")
                         .arg(path)
                         .arg(xml.lineNumber())
                         .arg(why));
    };
    // The first start element must be the root. A file with no element and no parse error gets "it
    // is empty." as its reason.
    if (!xml.readNextStartElement())
        throw damaged(xml.errorString().isEmpty() ? "it is empty." : xml.errorString());
    if (xml.name() != kRoot || xml.attributes().value(QLatin1String("object")) != kObjectKind)
        throw damaged(QStringLiteral("it is not a live source configuration."));
    if (xml.attributes().value(QLatin1String("version")) != kVersion)
        throw damaged(QStringLiteral("its version \"%1\" is not known.")
                          .arg(xml.attributes().value(QLatin1String("version"))));
    // Walks the root's children only: each child is skipped after its attributes are taken, so
    // nested content never reaches this loop.
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("video") || name == QLatin1String("audio")) {
            const bool video = name == QLatin1String("video");
            (video ? saved.videoDevice : saved.audioDevice) =
                attributes.value(QLatin1String("device")).toString();
            (video ? saved.videoLine : saved.audioLine) = attributes.value(QLatin1String("line")).toString();
        } else if (name == QLatin1String("video-format") || name == QLatin1String("audio-format")) {
            const std::optional<int> code = codeOf(attributes);
            if (!code) throw damaged(QStringLiteral("a format has no valid code."));
            (name == QLatin1String("video-format") ? saved.videoCode : saved.audioCode) = code;
        } else if (name == QLatin1String("property")) {
            // A property with a name but no "value" attribute is kept with an empty value.
            if (!attributes.hasAttribute(QLatin1String("name")))
                throw damaged(QStringLiteral("a property has no name."));
            saved.properties.emplace_back(attributes.value(QLatin1String("name")).toString(),
                                          attributes.value(QLatin1String("value")).toString());
        }
        // Elements of later versions are passed over.
        xml.skipCurrentElement();
    }
    // readNextStartElement returns false both at the root's end and on a parse error; hasError
    // tells the two apart.
    if (xml.hasError()) throw damaged(xml.errorString());
    return saved;
}

}  // namespace

void LiveSourceConfig::save(const LiveSource& source, const QString& path, const QString& options) {
    checkOptions(options);
    // QSaveFile writes elsewhere and replaces `path` only on commit(), so any throw before commit
    // leaves an earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("The configuration file \"%1\" cannot be written: %2")
                        .arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), kVersion);
    xml.writeAttribute(QStringLiteral("object"), kObjectKind);
    // Each device type is written with the line of the same kind: video with the video line, audio
    // with the audio line.
    const std::pair<const char*, const char*> devices[] = {{"video", kDeviceVideo}, {"audio", kDeviceAudio}};
    for (const auto& [element, type] : devices) {
        xml.writeEmptyElement(QString::fromLatin1(element));
        xml.writeAttribute(QStringLiteral("device"), source.currentDevice(type).name);
        const char* lineType =
            QLatin1String(type) == QLatin1String(kDeviceVideo) ? kDeviceVideoLine : kDeviceAudioLine;
        xml.writeAttribute(QStringLiteral("line"), source.currentDevice(lineType).name);
    }
    // A format element is written only when the source reports a non-negative position; otherwise
    // load() leaves that format unchanged.
    int index = -1;
    const VideoFormat video = source.currentVideoFormat(kSideInput, &index);
    if (index >= 0) {
        xml.writeEmptyElement(QStringLiteral("video-format"));
        xml.writeAttribute(QStringLiteral("side"), QString::number(kSideInput));
        xml.writeAttribute(QStringLiteral("code"), QString::number(video.code));
        xml.writeAttribute(QStringLiteral("name"), video.name);
    }
    const AudioFormat audio = source.currentAudioFormat(kSideInput, &index);
    if (index >= 0) {
        xml.writeEmptyElement(QStringLiteral("audio-format"));
        xml.writeAttribute(QStringLiteral("side"), QString::number(kSideInput));
        xml.writeAttribute(QStringLiteral("code"), QString::number(audio.code));
        xml.writeAttribute(QStringLiteral("name"), audio.name);
    }
    // Every property name with its current value, device-page ones included; load() sorts them
    // back into its two passes.
    for (const QString& name : source.propertyNames()) {
        xml.writeEmptyElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("value"), source.property(name));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A stream error or a failed commit throws, and the earlier file at `path` stays.
    if (xml.hasError() || !file.commit())
        throw Error(QStringLiteral("The configuration file \"%1\" cannot be written: %2")
                        .arg(path, file.errorString()));
}

QStringList LiveSourceConfig::load(LiveSource& source, const QString& path, QStringList* devicesMissing) {
    const Saved saved = read(path);  // throws before anything changes
    QStringList skipped;
    // Properties first: they decide how the device opens (ancillary data, 10-bit). A device page's
    // values belong to the device saved with them, so they follow its choice.
    const auto isDevicePage = [](const QString& name) {
        return name.startsWith(devicePagePrefix(QString::fromLatin1(kDeviceVideo))) ||
               name.startsWith(devicePagePrefix(QString::fromLatin1(kDeviceAudio)));
    };
    // Called twice, first for properties outside the device pages and then for device-page ones.
    // Each property the source refuses adds a sentence and the rest go on.
    auto setProperties = [&](bool devicePage) {
        for (const auto& [name, value] : saved.properties)
            if (isDevicePage(name) == devicePage && !source.setProperty(name, value))
                skipped
                    << QStringLiteral("The property \"%1\" does not take the value \"%2\".").arg(name, value);
    };
    setProperties(false);

    // An empty name means nothing was saved for that type. A selectDevice failure is reported in
    // both lists and does not stop the later choices.
    auto choose = [&](const char* type, const QString& name) {
        if (name.isEmpty()) return;
        try {
            source.selectDevice(type, name);
        } catch (const Error& error) {
            skipped << error.message();
            if (devicesMissing) *devicesMissing << error.message();
        }
    };
    choose(kDeviceVideo, saved.videoDevice);
    choose(kDeviceVideoLine, saved.videoLine);
    choose(kDeviceAudio, saved.audioDevice);
    choose(kDeviceAudioLine, saved.audioLine);
    setProperties(true);

    // The code is turned back into a format. An unknown code and a format the source refuses each
    // add a sentence instead of throwing.
    if (saved.videoCode) {
        const std::optional<VideoFormat> format = videoFormatByCode(*saved.videoCode);
        try {
            if (!format)
                throw Error(QStringLiteral("The video format code %1 is not known.").arg(*saved.videoCode));
            source.setVideoFormat(kSideInput, *format);
        } catch (const Error& error) {
            skipped << error.message();
        }
    }
    if (saved.audioCode) {
        const std::optional<AudioFormat> format = audioFormatByCode(*saved.audioCode);
        try {
            if (!format)
                throw Error(QStringLiteral("The audio format code %1 is not known.").arg(*saved.audioCode));
            source.setAudioFormat(kSideInput, *format);
        } catch (const Error& error) {
            skipped << error.message();
        }
    }
    // Empty when everything in the file was applied.
    return skipped;
}

}  // namespace engine
