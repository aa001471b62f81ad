#pragma once
// The LIKE operator of every connection: "%" any run, "_" any one character, compared without
// regard to case over the whole of Unicode (SQLite's own LIKE folds ASCII letters only, so a
// search for "AÇÃO" would miss "ação"). Installed on every connection.

#include <string>
#include <string_view>

struct sqlite3;

namespace data {

class LikePattern {
public:
    // `escape` 0 means no escape character.
    explicit LikePattern(std::string_view utf8Pattern, char32_t escape = 0);

    bool matches(std::string_view utf8Value) const;
    char32_t escape() const { return escape_; }

private:
    std::u32string tokens_;  // folded literals, kAnyOne and kAnyRun
    std::u32string inner_;   // the literal of a "%literal%" pattern, the search's own form
    bool containsForm_ = false;
    char32_t escape_;
};

// Replaces like(X,Y) and like(X,Y,Z) on `db` by the case-folding form. Throws DatabaseError.
void installFoldingLike(sqlite3* db);

}  // namespace data
