#pragma once
// Small text conversions. Texts from C libraries and from the program's string constants are UTF-8;
// settings and properties hold flags as "true"/"false" (or "1"/"0").

#include <QString>

namespace engine {

// `text` as UTF-8; an empty text for nullptr.
inline QString utf8(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// Whether a flag text is set: "true" or "1".
inline bool isTrue(const QString& value) {
    return value == QLatin1String("true") || value == QLatin1String("1");
}

}  // namespace engine
