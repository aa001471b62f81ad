#pragma once
// The attributes of one option of a writer's configuration (a container, a video or an audio codec):
// named text values that describe themselves, so an editor can show them without knowing the codec.
// A handle stays tied to the configuration it came from: reading shows the current values and setting
// changes the configuration at once. User-interface thread.

#include <QString>

namespace engine {

// Descriptive texts of an attribute, asked for by number.
inline constexpr int kAttributeHelp = 0;     // a sentence for the operator
inline constexpr int kAttributeType = 1;     // "option", "bool", "int", "uint", "int64", "double", ...
inline constexpr int kAttributeDefault = 2;  // the value in effect while none is set
inline constexpr int kAttributeOptions = 3;  // allowed values separated by commas (options and flags)

class Attributes {
public:
    virtual ~Attributes() = default;

    virtual int count() const = 0;
    // Name at `index` (0 to count() - 1); throws Error outside.
    virtual QString nameAt(int index) const = 0;
    // The value set, or empty when the default is in effect. Throws Error for an unknown name.
    virtual QString value(const QString& name) const = 0;
    // One of the kAttribute* texts. Throws Error for an unknown name.
    virtual QString describe(const QString& name, int what) const = 0;
    // Sets a value; an empty text goes back to the default. Throws Error naming the attribute when the
    // name is unknown, the attribute cannot be changed or the value does not fit it.
    virtual void setValue(const QString& name, const QString& value) = 0;
};

}  // namespace engine
