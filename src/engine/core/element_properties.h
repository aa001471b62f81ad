#pragma once
// An element's properties as an editor that knows nothing of the element sees them: each settable
// property with a type word, its default, its allowed values and a help sentence, and the checking
// and setting of value texts. The writer's codec attributes are made of these, and so can any page
// that edits an element's settings (a device's properties). Engine-internal.
//
// Value texts: numbers in C locale, "true"/"false", an option's nick, flags as nicks joined by '+'.

#include <gst/gst.h>

#include <QString>
#include <vector>

namespace engine {

// Type words of ElementProperty::type.
inline constexpr const char* kPropertyBool = "bool";
inline constexpr const char* kPropertyOption = "option";  // one of a list (an enumeration)
inline constexpr const char* kPropertyFlags = "flags";    // any set of a list

struct ElementProperty {
    QString name;
    // "bool", "int", "uint", "int64", "uint64", "float", "double", "string", "option" or "flags".
    QString type;
    QString defaultText;  // the element's own default, as a value text
    QString options;      // allowed values separated by commas (options, flags, bool); else empty
    QString help;         // the element's description of it, with the range of a number
    // GLib's description of the property, owned by the element's class, which stays loaded for the
    // rest of the process once listed.
    GParamSpec* spec = nullptr;
};

// The properties of the elements `factory` makes that can be read and written once the element
// exists, in the element's order; leaves out deprecated ones, those of the framework's base classes
// (names, latency, timestamp handling), those of types a text cannot carry, and those that hold a
// secret (passphrases, passwords), which no page shows and no file keeps. Empty when the factory
// cannot be loaded.
std::vector<ElementProperty> settableProperties(GstElementFactory* factory);
// The same by factory name; empty for a factory that is not installed.
std::vector<ElementProperty> settableProperties(const QString& factory);

// The value text of `value`; empty for a type a text cannot carry.
QString propertyValueText(const GValue* value);
// The range of a number property ("0 to 100"), or empty for other types.
QString propertyRangeText(const GParamSpec* spec);

// `text` checked against `property` and written in its normal form (an option's number becomes its
// nick, "1" becomes "true"). Throws Error saying what the property takes ("it takes one of a, b.").
QString normalisedPropertyValue(const ElementProperty& property, const QString& text);

// Sets the property `name` of `element` from a value text; false (and nothing set) when the element
// has no such property or the text does not fit it.
bool setPropertyFromText(GstElement* element, const QString& name, const QString& text);

}  // namespace engine
