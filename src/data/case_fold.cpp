#include "data/case_fold.h"

#include <QChar>
#include <QList>
#include <QString>

namespace data {

namespace {

// Letters whose folding is more than one letter (the "F" entries of Unicode's case folding): the
// sharp s, a few Latin letters with marks, Armenian and Greek ligatures, the Latin ligatures.
bool foldsToSeveral(char32_t c) {
    return c == 0x00DF || c == 0x0130 || c == 0x0149 || c == 0x01F0 || c == 0x0390 || c == 0x03B0 ||
           c == 0x0587 || (c >= 0x1E96 && c <= 0x1E9E) || (c >= 0x1F50 && c <= 0x1FFC) ||
           (c >= 0xFB00 && c <= 0xFB17);
}

}  // namespace

void appendFolded(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out.push_back((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
        return;
    }
    const char32_t simple = QChar::toCaseFolded(c);
    if (!foldsToSeveral(c) && !foldsToSeveral(simple)) {
        out.push_back(simple);
        return;
    }
    // Qt's upper case is the full mapping ("ß" gives "SS") and its folding the simple one; folding
    // the full upper case of the simple folding gives the full folding ("ẞ" -> "ß" -> "SS" -> "ss").
    const QString upper = QString::fromUcs4(&simple, 1).toUpper();
    for (const char32_t folded : upper.toCaseFolded().toUcs4()) out.push_back(folded);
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
    for (char32_t c : text.toUcs4()) appendFolded(c, out);
    return out;
}

std::u32string foldedText(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) appendFolded(nextCodePoint(utf8, pos), out);
    return out;
}

bool foldedMatches(std::string_view utf8, const std::u32string& key, bool prefix) {
    std::size_t pos = 0;
    std::size_t k = 0;
    std::u32string folded;
    while (pos < utf8.size()) {
        if (k == key.size()) return prefix;
        folded.clear();
        appendFolded(nextCodePoint(utf8, pos), folded);
        for (const char32_t c : folded) {
            // A letter that folds to several may end the key halfway ("ß" against a key ending in "s").
            if (k == key.size()) return prefix;
            if (c != key[k]) return false;
            ++k;
        }
    }
    return k == key.size();
}

}  // namespace data
