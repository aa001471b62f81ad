#include "data/case_fold.h"

#include <QChar>
#include <QList>
#include <QString>

namespace data {

char32_t foldCodePoint(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + extra >= text.size()) {  // truncated sequence
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    return c;
}

std::u32string foldedText(QStringView text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) out.push_back(foldCodePoint(c));
    return out;
}

std::u32string foldedText(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) out.push_back(foldCodePoint(nextCodePoint(utf8, pos)));
    return out;
}

bool foldedMatches(std::string_view utf8, const std::u32string& key, bool prefix) {
    std::size_t pos = 0;
    std::size_t k = 0;
    while (pos < utf8.size()) {
        if (k == key.size()) return prefix;
        if (foldCodePoint(nextCodePoint(utf8, pos)) != key[k]) return false;
        ++k;
    }
    return k == key.size();
}

}  // namespace data
