/*
 * Gives a live source two pages of properties. DevicePropertyPage lists the settable properties of
 * the device's element factory, minus those the engine sets itself, and reads and writes each
 * through the LiveSource under a key of the form device::<type>.<name>. StreamPropertyPage holds
 * fixed rows that can be read but not changed. Both look names up linearly and throw Error for an
 * unknown name or index; devicePageProperties() builds the list a device page is given.
 */
#include "engine/sources/device_property_page.h"

#include <QSet>
#include <algorithm>
#include <utility>

#include "engine/core/error.h"
#include "engine/sources/live_source.h"

namespace engine {

namespace {

// Chosen by the device list, the line list, the format list or the engine itself; a page that set
// them would fight those choices.
const QSet<QString>& drivenByTheEngine() {
    // A function-local static, so the set is built once, on the first call.
    static const QSet<QString> names = {
        QStringLiteral("device"),     QStringLiteral("device-name"),  QStringLiteral("device-path"),
        QStringLiteral("device-fd"),  QStringLiteral("device-number"), QStringLiteral("mode"),
        QStringLiteral("connection"), QStringLiteral("video-format"),  QStringLiteral("channels"),
        QStringLiteral("is-live"),    QStringLiteral("output-cc"),     QStringLiteral("output-afd-bar"),
        QStringLiteral("caps"),       QStringLiteral("num-buffers"),   QStringLiteral("client-name"),
        QStringLiteral("samplesperbuffer")};
    return names;
}

}  // namespace

// e.g. the type video gives device::video., so a property brightness is kept in the source under
// device::video.brightness.
QString devicePagePrefix(const QString& type) { return QStringLiteral("device::%1.").arg(type); }

std::vector<ElementProperty> devicePageProperties(const QString& factory) {
    std::vector<ElementProperty> properties;
    // A device without a factory name gets an empty page.
    if (factory.isEmpty()) return properties;
    // The properties of the returned list are moved out, in their order; those the engine sets are
    // skipped.
    for (ElementProperty& property : settableProperties(factory))
        if (!drivenByTheEngine().contains(property.name)) properties.push_back(std::move(property));
    return properties;
}

DevicePropertyPage::DevicePropertyPage(LiveSource& source, const QString& type,
                                       std::vector<ElementProperty> properties)
    : source_(source), prefix_(devicePagePrefix(type)), properties_(std::move(properties)) {}

int DevicePropertyPage::count() const { return static_cast<int>(properties_.size()); }

QString DevicePropertyPage::nameAt(int index) const {
    if (index < 0 || index >= count())
        throw Error(QStringLiteral("The device page has no property number %1.").arg(index));
    return properties_[static_cast<std::size_t>(index)].name;
}

const ElementProperty& DevicePropertyPage::find(const QString& name) const {
    const auto it = std::find_if(properties_.begin(), properties_.end(),
                                 [&](const ElementProperty& p) { return p.name == name; });
    if (it == properties_.end())
        throw Error(QStringLiteral("The device has no property \"%1\".").arg(name));
    return *it;
}

QString DevicePropertyPage::value(const QString& name) const {
    // Called only for its throw: a name not on this page is refused before the source is asked.
    find(name);
    return source_.property(prefix_ + name);
}

QString DevicePropertyPage::describe(const QString& name, int what) const {
    const ElementProperty& property = find(name);
    switch (what) {
        case kAttributeHelp:
            return property.help;
        case kAttributeType:
            return property.type;
        case kAttributeDefault:
            return property.defaultText;
        case kAttributeOptions:
            return property.options;
        default:
            // Any other attribute gives empty text.
            return {};
    }
}

void DevicePropertyPage::setValue(const QString& name, const QString& value) {
    const ElementProperty& property = find(name);
    QString normal;
    // An empty value is passed on as it is, with no check; any other text is normalised against
    // the property's type, and a refusal is thrown again with the name and value added.
    if (!value.isEmpty()) {
        try {
            normal = normalisedPropertyValue(property, value);
        } catch (const Error& error) {
            throw Error(QStringLiteral("The device property \"%1\" cannot be \"%2\": %3")
                            .arg(name, value, error.message()));
        }
    }
    source_.setProperty(prefix_ + name, normal);
}

StreamPropertyPage::StreamPropertyPage(std::vector<Row> rows) : rows_(std::move(rows)) {}

int StreamPropertyPage::count() const { return static_cast<int>(rows_.size()); }

QString StreamPropertyPage::nameAt(int index) const {
    if (index < 0 || index >= count())
        throw Error(QStringLiteral("The stream page has no field number %1.").arg(index));
    return rows_[static_cast<std::size_t>(index)].name;
}

const StreamPropertyPage::Row& StreamPropertyPage::find(const QString& name) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.name == name; });
    if (it == rows_.end()) throw Error(QStringLiteral("The stream has no field \"%1\".").arg(name));
    return *it;
}

QString StreamPropertyPage::value(const QString& name) const { return find(name).value; }

QString StreamPropertyPage::describe(const QString& name, int what) const {
    const Row& row = find(name);
    switch (what) {
        case kAttributeHelp:
            return row.help;
        case kAttributeType:
            return row.type;
        case kAttributeDefault:
            return row.value;
        // kAttributeOptions and any other attribute give empty text; the default shown is the
        // current value, as a row never changes.
        default:
            return {};
    }
}

void StreamPropertyPage::setValue(const QString& name, const QString& value) {
    const Row& row = find(name);
    // Writing a row's present value back is accepted and does nothing, so a caller may write back
    // what it read; any other value throws.
    if (value == row.value) return;
    throw Error(QStringLiteral("The stream's \"%1\" follows the format chosen in the format list; choose "
                               "another format there.")
                    .arg(name));
}

}  // namespace engine
