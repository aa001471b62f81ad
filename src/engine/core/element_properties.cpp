/*
 * Lists the properties of an element factory that an editor can set as text, and converts between
 * those properties' values and text. settableProperties loads the factory and takes a reference on
 * its element class. It drops each parameter spec that is not both readable and writable, is
 * construct-only or deprecated, is declared by a framework base class, looks like a secret, or has
 * no type word. For each property it keeps, it fills in the options, the help with its range, and
 * the default rendered by propertyValueText. normalisedPropertyValue and setPropertyFromText both
 * go through parse: the first renders the parsed value back to text, the second writes it to the
 * element.
 */
#include "engine/core/element_properties.h"

#include <QStringList>

#include "engine/core/error.h"
#include "engine/core/gst_handles.h"
#include "engine/core/text.h"

namespace engine {

namespace {

// Base classes whose properties concern the framework (names, latency, timestamp handling), not the
// codec or the file.
bool isFrameworkClass(GType type) {
    // The check is on the spec's owner_type, the class that declared the property. So a property
    // declared on GstVideoEncoder is dropped even when it is listed for an encoder subclass.
    static const char* const names[] = {"GObject",         "GstObject",       "GstElement",
                                        "GstBin",          "GstAggregator",   "GstVideoEncoder",
                                        "GstAudioEncoder", "GstBaseTransform"};
    const char* name = g_type_name(type);
    for (const char* n : names)
        if (qstrcmp(name, n) == 0) return true;
    return false;
}

// Properties that hold a secret (a passphrase, a password, a token): an editor would show their value
// as text and a configuration file would keep it in the clear, so none is offered.
bool holdsSecret(const QString& name) {
    // The match is a case-insensitive substring, so "SessionToken" or "srtp-Passphrase" is caught.
    // The "-pw"/"_pw" suffix test below is case-sensitive.
    static const char* const words[] = {"passphrase", "password", "passwd", "secret", "token", "credential"};
    for (const char* word : words)
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return name.endsWith(QLatin1String("-pw")) || name.endsWith(QLatin1String("_pw"));
}

// Holds a class reference only for the lookup. A value with no entry in the enumeration falls back
// to its number, e.g. 7 gives "7".
QString enumNick(GType type, int value) {
    auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* entry = g_enum_get_value(klass, value);
    QString nick = entry != nullptr ? utf8(entry->value_nick) : QString::number(value);
    g_type_class_unref(klass);
    return nick;
}

QString flagsNicks(GType type, guint value) {
    // Zero gives "0" rather than an empty text.
    if (value == 0) return QStringLiteral("0");
    auto* klass = static_cast<GFlagsClass*>(g_type_class_ref(type));
    QStringList nicks;
    for (guint i = 0; i < klass->n_values; ++i) {
        const GFlagsValue& entry = klass->values[i];
        // Lists every entry whose bits are all present. With entries a=1, b=2, c=4, the value 5
        // gives "a+c". Set bits that no entry covers do not appear.
        if (entry.value != 0 && (value & entry.value) == entry.value) nicks << utf8(entry.value_nick);
    }
    g_type_class_unref(klass);
    return nicks.join('+');
}

// The type word of a property, or nothing for types a text cannot carry.
QString typeWord(const GParamSpec* spec) {
    const GType type = spec->value_type;
    if (type == G_TYPE_BOOLEAN) return QString::fromLatin1(kPropertyBool);
    // Long and int share the word "int", and ulong and uint share "uint". The text form is the
    // same, and propertyValueText still reads each by its real GType.
    if (type == G_TYPE_INT || type == G_TYPE_LONG) return QStringLiteral("int");
    if (type == G_TYPE_UINT || type == G_TYPE_ULONG) return QStringLiteral("uint");
    if (type == G_TYPE_INT64) return QStringLiteral("int64");
    if (type == G_TYPE_UINT64) return QStringLiteral("uint64");
    if (type == G_TYPE_FLOAT) return QStringLiteral("float");
    if (type == G_TYPE_DOUBLE) return QStringLiteral("double");
    if (type == G_TYPE_STRING) return QStringLiteral("string");
    if (G_TYPE_IS_ENUM(type)) return QString::fromLatin1(kPropertyOption);
    if (G_TYPE_IS_FLAGS(type)) return QString::fromLatin1(kPropertyFlags);
    // An empty word makes settableProperties skip the property (boxed, object, pointer and similar
    // types).
    return {};
}

// Enumerations and flags list every nick in class order, and booleans give "true,false". Numbers
// and strings give an empty text, which normalisedPropertyValue takes to mean "name the type, not
// a list".
QString optionsText(const GParamSpec* spec) {
    QStringList nicks;
    if (G_IS_PARAM_SPEC_ENUM(spec)) {
        const GEnumClass* klass = G_PARAM_SPEC_ENUM(spec)->enum_class;
        for (guint i = 0; i < klass->n_values; ++i) nicks << utf8(klass->values[i].value_nick);
    } else if (G_IS_PARAM_SPEC_FLAGS(spec)) {
        const GFlagsClass* klass = G_PARAM_SPEC_FLAGS(spec)->flags_class;
        for (guint i = 0; i < klass->n_values; ++i) nicks << utf8(klass->values[i].value_nick);
    } else if (spec->value_type == G_TYPE_BOOLEAN) {
        nicks << QStringLiteral("true") << QStringLiteral("false");
    }
    return nicks.join(',');
}

struct GValueOwner {
    GValue value = G_VALUE_INIT;
    ~GValueOwner() {
        // G_VALUE_INIT leaves the value untyped. Because of this, an owner whose parse never
        // reached g_value_init is not unset.
        if (G_IS_VALUE(&value)) g_value_unset(&value);
    }
};

// Reads `text` into `value` (initialised for `spec`'s type) and checks it against the range.
enum class Parsed { Ok, NotParsed, OutOfRange };
Parsed parse(GValueOwner& value, GParamSpec* spec, const QString& text) {
    g_value_init(&value.value, spec->value_type);
    const QByteArray bytes = text.toUtf8();
    // gst_value_deserialize_with_pspec reads the text by the spec's type, so an enumeration
    // accepts its nick or name.
    if (!gst_value_deserialize_with_pspec(&value.value, bytes.constData(), spec)) return Parsed::NotParsed;
    // g_param_value_validate returns true when it had to change the value to fit the spec. The
    // caller then gets OutOfRange and the changed value is not used.
    if (g_param_value_validate(spec, &value.value)) return Parsed::OutOfRange;
    return Parsed::Ok;
}

}  // namespace

std::vector<ElementProperty> settableProperties(GstElementFactory* factory) {
    std::vector<ElementProperty> properties;
    // Loading returns a loaded feature held by the smart pointer. A factory whose plugin cannot
    // load yields an empty list.
    GstObjectPtr<GstPluginFeature> loaded(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)));
    if (!loaded) return properties;
    const GType type = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded.get()));
    if (type == G_TYPE_INVALID) return properties;
    // The class stays loaded for the rest of the process, so its parameter specs can be kept.
    auto* klass = static_cast<GObjectClass*>(g_type_class_ref(type));
    guint count = 0;
    // The list includes inherited properties. Only the array is freed below, because the specs
    // belong to the class.
    GParamSpec** specs = g_object_class_list_properties(klass, &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* spec = specs[i];
        const GParamFlags flags = spec->flags;
        // Both the read and write bits must be set; G_PARAM_READWRITE is their union, so one alone
        // fails the test.
        if ((flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (flags & G_PARAM_CONSTRUCT_ONLY) ||
            (flags & G_PARAM_DEPRECATED) || isFrameworkClass(spec->owner_type))
            continue;
        ElementProperty property;
        property.name = utf8(spec->name);
        // The secret test comes before the type test, so a string property named like a password
        // is never listed.
        if (holdsSecret(property.name)) continue;
        property.type = typeWord(spec);
        if (property.type.isEmpty()) continue;
        property.spec = spec;
        property.options = optionsText(spec);
        property.help = utf8(g_param_spec_get_blurb(spec));
        // For example, a blurb "Bitrate" with an int range 0 to 100 becomes "Bitrate (0 to 100)".
        if (const QString range = propertyRangeText(spec); !range.isEmpty())
            property.help += QStringLiteral(" (%1)").arg(range);
        // The default is rendered through the same text form that normalisedPropertyValue
        // produces, so an unchanged default compares equal to its normalised text.
        property.defaultText = propertyValueText(g_param_spec_get_default_value(spec));
        properties.push_back(property);
    }
    g_free(specs);
    return properties;
}

// An uninstalled factory name gives the same empty list as a factory that cannot load.
std::vector<ElementProperty> settableProperties(const QString& factory) {
    GstObjectPtr<GstElementFactory> found(gst_element_factory_find(factory.toUtf8().constData()));
    return found ? settableProperties(found.get()) : std::vector<ElementProperty>{};
}

QString propertyValueText(const GValue* value) {
    const GType type = G_VALUE_TYPE(value);
    if (type == G_TYPE_BOOLEAN)
        return g_value_get_boolean(value) ? QStringLiteral("true") : QStringLiteral("false");
    if (type == G_TYPE_INT) return QString::number(g_value_get_int(value));
    if (type == G_TYPE_UINT) return QString::number(g_value_get_uint(value));
    if (type == G_TYPE_INT64) return QString::number(g_value_get_int64(value));
    if (type == G_TYPE_UINT64) return QString::number(g_value_get_uint64(value));
    if (type == G_TYPE_LONG) return QString::number(g_value_get_long(value));
    if (type == G_TYPE_ULONG) return QString::number(g_value_get_ulong(value));
    // Floats get 9 significant digits and doubles 12. QString::number formats in C locale whatever
    // the system locale is.
    if (type == G_TYPE_FLOAT) return QString::number(g_value_get_float(value), 'g', 9);
    if (type == G_TYPE_DOUBLE) return QString::number(g_value_get_double(value), 'g', 12);
    if (type == G_TYPE_STRING) return utf8(g_value_get_string(value));
    if (G_TYPE_IS_ENUM(type)) return enumNick(type, g_value_get_enum(value));
    if (G_TYPE_IS_FLAGS(type)) return flagsNicks(type, g_value_get_flags(value));
    return {};
}

// Each branch reads the bounds of its own spec subtype. A long property therefore shows the long
// limits, even though its type word is "int".
QString propertyRangeText(const GParamSpec* spec) {
    if (G_IS_PARAM_SPEC_INT(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_INT(spec)->minimum)
            .arg(G_PARAM_SPEC_INT(spec)->maximum);
    if (G_IS_PARAM_SPEC_UINT(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_UINT(spec)->minimum)
            .arg(G_PARAM_SPEC_UINT(spec)->maximum);
    if (G_IS_PARAM_SPEC_INT64(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_INT64(spec)->minimum)
            .arg(G_PARAM_SPEC_INT64(spec)->maximum);
    if (G_IS_PARAM_SPEC_UINT64(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_UINT64(spec)->minimum)
            .arg(G_PARAM_SPEC_UINT64(spec)->maximum);
    if (G_IS_PARAM_SPEC_LONG(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_LONG(spec)->minimum)
            .arg(G_PARAM_SPEC_LONG(spec)->maximum);
    if (G_IS_PARAM_SPEC_ULONG(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_ULONG(spec)->minimum)
            .arg(G_PARAM_SPEC_ULONG(spec)->maximum);
    if (G_IS_PARAM_SPEC_FLOAT(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_FLOAT(spec)->minimum)
            .arg(G_PARAM_SPEC_FLOAT(spec)->maximum);
    if (G_IS_PARAM_SPEC_DOUBLE(spec))
        return QStringLiteral("%1 to %2")
            .arg(G_PARAM_SPEC_DOUBLE(spec)->minimum)
            .arg(G_PARAM_SPEC_DOUBLE(spec)->maximum);
    // Booleans, strings, enumerations and flags have no range and give an empty text.
    return {};
}

QString normalisedPropertyValue(const ElementProperty& property, const QString& text) {
    GValueOwner value;
    // For example, a boolean property given "1" parses to TRUE and returns "true". An enumeration
    // given its number returns its nick.
    switch (parse(value, property.spec, text)) {
        case Parsed::Ok:
            return propertyValueText(&value.value);
        case Parsed::NotParsed:
            // A property with options names them ("it takes one of low,high."). Otherwise it names
            // the type word ("it takes a double.").
            throw Error(property.options.isEmpty()
                            ? QStringLiteral("it takes a %1.").arg(property.type)
                            : QStringLiteral("it takes one of %1.").arg(property.options));
        case Parsed::OutOfRange:
            break;
    }
    // The out-of-range case breaks out of the switch to this throw, which quotes the range text.
    throw Error(QStringLiteral("it takes %1.").arg(propertyRangeText(property.spec)));
}

bool setPropertyFromText(GstElement* element, const QString& name, const QString& text) {
    const QByteArray key = name.toUtf8();
    // The lookup is on the element's runtime class. Any property it has can be set this way,
    // including ones settableProperties leaves out.
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), key.constData());
    if (spec == nullptr) return false;
    GValueOwner value;
    // A text out of range or not parseable leaves the property as it was instead of clamping it.
    if (parse(value, spec, text) != Parsed::Ok) return false;
    g_object_set_property(G_OBJECT(element), key.constData(), &value.value);
    return true;
}

}  // namespace engine
