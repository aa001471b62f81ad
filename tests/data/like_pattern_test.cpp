/*
 * Checks a LIKE matcher: % matches any run, _ matches one character, and an optional escape
 * character makes the wildcard after it literal. Matching uses full case folding, so accents stay
 * distinct while ß matches SS and a ligature matches its letters. The lower-level foldedText and
 * foldedMatches are then tested for whole-text and prefix matching, including malformed input.
 */
#include "data/like_pattern.h"

#include <gtest/gtest.h>

#include <QString>

#include "data/case_fold.h"

namespace {

TEST(LikePattern, MatchesWildcardsWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* value;
        // The cases that need no escape pass 0.
        char32_t escape;
        bool matches;
    } cases[] = {
        {"contains", "%AB%", "xxabyy", 0, true},
        {"contains, absent", "%AB%", "xxayby", 0, false},
        {"empty search matches all", "%%", "", 0, true},
        {"begins", "AB%", "abc", 0, true},
        {"begins, not", "AB%", "cab", 0, false},
        {"ends", "%.AVI", "/srv/00000001.avi", 0, true},
        {"one character", "A_C", "abc", 0, true},
        {"one character is exactly one", "A_C", "abbc", 0, false},
        {"whole text", "abc", "ABC", 0, true},
        {"accented upper finds lower", "%AÇÃO%", "reportagem ação social", 0, true},
        {"accented lower finds upper", "%ação%", "REPORTAGEM AÇÃO", 0, true},
        {"accents are not dropped", "%ACAO%", "ação", 0, false},
        {"backtracking", "%aab", "aaaab", 0, true},
        {"several runs", "%a%b%c%", "xaxbxcx", 0, true},
        {"escaped percent is literal", "%50!%%", "desconto 50%", U'!', true},
        {"escaped percent is literal, absent", "%50!%%", "desconto 50", U'!', false},
        {"Greek folds too", "%ΣΟΦΙΑ%", "σοφια", 0, true},
        {"sharp s finds double S", "%straße%", "RUA STRASSE 5", 0, true},
        {"double S finds sharp s", "%STRASSE%", "rua straße 5", 0, true},
        {"capital sharp s finds double s", "%STRAẞE%", "strasse", 0, true},
        {"sharp s in both", "%STRASSE%", "STRAẞE", 0, true},
        {"a single S is not a sharp s", "%STRASE%", "straße", 0, false},
        {"ligature finds its letters", "%FINAL%", "ﬁnal", 0, true},
        {"one character is one folded letter", "stra__e", "straße", 0, true},
    };
    for (const Case& c : cases) {
        const data::LikePattern pattern(c.pattern, c.escape);
        EXPECT_EQ(pattern.matches(c.value), c.matches) << c.name;
    }
}

TEST(CaseFold, FoldedEqualityAndPrefix) {
    const std::u32string key = data::foldedText(QStringView(u"AÇÃ"));
    EXPECT_TRUE(data::foldedMatches("açã", key, false));
    // The last argument allows a prefix: AÇÃO folds to a text that starts with the key but isn't
    // equal to it.
    EXPECT_TRUE(data::foldedMatches("AÇÃO", key, true));
    EXPECT_FALSE(data::foldedMatches("AÇÃO", key, false));
    // "aç" is shorter than the key, so even a prefix match fails.
    EXPECT_FALSE(data::foldedMatches("aç", key, true));
    // A letter that folds to several, in the key or in the text.
    const std::u32string sharp = data::foldedText(QStringView(u"STRASSE"));
    EXPECT_TRUE(data::foldedMatches("straße", sharp, false));
    EXPECT_TRUE(data::foldedMatches("STRAẞE 5", sharp, true));
    // straß folds to "strass", so the key "stras" is a prefix of it but not the whole of it.
    EXPECT_TRUE(data::foldedMatches("straß", data::foldedText(QStringView(u"STRAS")), true));
    EXPECT_FALSE(data::foldedMatches("straß", data::foldedText(QStringView(u"STRAS")), false));
    // Malformed bytes never match a letter and never read past the end.
    EXPECT_FALSE(data::foldedMatches(std::string_view("\xC3", 1), key, true));
}

}  // namespace
