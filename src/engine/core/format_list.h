#pragma once
// What the engine's devices share to answer their format lists: the formats a device offers on one
// side, with the chosen one held as its code (so it survives a list that changes with the device).
// Engine-internal.

#include <QString>
#include <algorithm>
#include <vector>

#include "engine/core/error.h"

namespace engine::format_list {

// Position of `code` in `formats`; the first format when the list lacks it (nothing chosen yet, or
// a device that lacks it); -1 for an empty list.
template <class Format>
int positionOf(const std::vector<Format>& formats, int code) {
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].code == code) return static_cast<int>(i);
    return formats.empty() ? -1 : 0;
}

// The format at `index`; throws Error naming the `kind` ("video", "audio") and `side` otherwise.
template <class Format>
Format at(const std::vector<Format>& formats, int index, int side, const char* kind) {
    if (index < 0 || index >= static_cast<int>(formats.size()))
        throw Error(QStringLiteral("There is no %1 format %2 on side %3.")
                        .arg(QString::fromLatin1(kind))
                        .arg(index)
                        .arg(side));
    return formats[static_cast<std::size_t>(index)];
}

// The format chosen by `code` and, in `index` when given, its position (-1 and an empty format for an
// empty list).
template <class Format>
Format current(const std::vector<Format>& formats, int code, int* index) {
    const int position = positionOf(formats, code);
    if (index != nullptr) *index = position;
    return position < 0 ? Format{} : formats[static_cast<std::size_t>(position)];
}

// Position of `code` in `formats`, or -1 when the list lacks it.
template <class Format>
int indexOf(const std::vector<Format>& formats, int code) {
    const auto it =
        std::find_if(formats.begin(), formats.end(), [&](const Format& f) { return f.code == code; });
    return it == formats.end() ? -1 : static_cast<int>(it - formats.begin());
}

template <class Format>
bool holds(const std::vector<Format>& formats, const Format& format) {
    return indexOf(formats, format.code) >= 0;
}

// The codes of `formats`, in their order (a device that takes every format of a table).
template <class Format>
std::vector<int> codesOf(const std::vector<Format>& formats) {
    std::vector<int> codes;
    codes.reserve(formats.size());
    for (const Format& format : formats) codes.push_back(format.code);
    return codes;
}

// The entries of `table` that have the `codes`, in the order of `codes`; codes it lacks are left out.
template <class Format>
std::vector<Format> withCodes(const std::vector<Format>& table, const std::vector<int>& codes) {
    std::vector<Format> formats;
    for (int code : codes)
        if (const int index = indexOf(table, code); index >= 0)
            formats.push_back(table[static_cast<std::size_t>(index)]);
    return formats;
}

// The format's name for a message, or its code when it has none.
template <class Format>
QString label(const Format& format) {
    return format.name.isEmpty() ? QString::number(format.code) : format.name;
}

}  // namespace engine::format_list
