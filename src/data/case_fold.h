#pragma once
// Comparison without regard to case that covers accented letters ("AÇÃO" equals "ação"), on
// UTF-8 text as the database stores it. Folding is Unicode full case folding, as a person reads:
// "ß" and "ẞ" fold to "ss" like "SS" does, the ligature "ﬁ" to "fi"; so a folded text may be
// longer than the text.

#include <QStringView>
#include <string>
#include <string_view>

namespace data {

// Folds one code point into `out` (one code point, or a few for "ß", ligatures and some Greek).
void appendFolded(char32_t c, std::u32string& out);

// Decodes the next code point of `text` at `pos` and advances `pos`; a malformed byte gives
// U+FFFD and advances by one.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// The folded code points of a text.
std::u32string foldedText(QStringView text);
std::u32string foldedText(std::string_view utf8);

// Whether the folded `utf8` equals `key` (already folded), or with `prefix` begins with it.
bool foldedMatches(std::string_view utf8, const std::u32string& key, bool prefix);

}  // namespace data
