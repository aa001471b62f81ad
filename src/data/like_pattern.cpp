#include "data/like_pattern.h"

#include <sqlite3.h>

#include "data/case_fold.h"
#include "data/database_error.h"

namespace data {

namespace {

// Above the Unicode range, so they never equal a folded character.
constexpr char32_t kAnyOne = 0x110000;
constexpr char32_t kAnyRun = 0x110001;

std::string_view textOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

void deletePattern(void* pattern) { delete static_cast<LikePattern*>(pattern); }

// like(pattern, value [, escape]): SQLite passes the right operand of "value LIKE pattern" first.
void foldingLike(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        // The escape character as typed, not folded: it must stand for one character.
        std::u32string esc;
        const std::string_view text = textOf(argv[2]);
        for (std::size_t pos = 0; pos < text.size();) esc.push_back(nextCodePoint(text, pos));
        if (esc.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = esc.front();
    }
    // The compiled pattern is kept with the statement while its argument stays the same.
    auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    if (cached && cached->escape() != escape) cached = nullptr;
    if (!cached) {
        auto* compiled = new LikePattern(textOf(argv[0]), escape);
        const bool matched = compiled->matches(textOf(argv[1]));
        sqlite3_set_auxdata(context, 0, compiled, deletePattern);  // frees it at once when it cannot keep it
        sqlite3_result_int(context, matched ? 1 : 0);
        return;
    }
    sqlite3_result_int(context, cached->matches(textOf(argv[1])) ? 1 : 0);
}

}  // namespace

LikePattern::LikePattern(std::string_view utf8Pattern, char32_t escape) : escape_(escape) {
    tokens_.reserve(utf8Pattern.size());
    std::size_t pos = 0;
    while (pos < utf8Pattern.size()) {
        const char32_t c = nextCodePoint(utf8Pattern, pos);
        if (escape_ != 0 && c == escape_ && pos < utf8Pattern.size()) {
            appendFolded(nextCodePoint(utf8Pattern, pos), tokens_);
        } else if (c == U'%') {
            if (tokens_.empty() || tokens_.back() != kAnyRun) tokens_.push_back(kAnyRun);
        } else if (c == U'_') {
            tokens_.push_back(kAnyOne);
        } else {
            appendFolded(c, tokens_);
        }
    }
    // "%literal%" with no other wildcard: a plain substring search.
    if (tokens_.size() >= 2 && tokens_.front() == kAnyRun && tokens_.back() == kAnyRun) {
        inner_ = tokens_.substr(1, tokens_.size() - 2);
        containsForm_ =
            inner_.find(kAnyRun) == std::u32string::npos && inner_.find(kAnyOne) == std::u32string::npos;
    }
}

bool LikePattern::matches(std::string_view utf8Value) const {
    // Folded value in a buffer kept per thread, so a search over many rows allocates nothing.
    // ASCII, nearly all of the text stored, folds inline.
    thread_local std::u32string value;
    value.clear();
    for (std::size_t pos = 0; pos < utf8Value.size();) {
        const auto byte = static_cast<unsigned char>(utf8Value[pos]);
        if (byte < 0x80) {
            value.push_back((byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte);
            ++pos;
        } else {
            appendFolded(nextCodePoint(utf8Value, pos), value);
        }
    }
    if (containsForm_) return std::u32string_view(value).find(inner_) != std::u32string_view::npos;

    // Wildcard match with one backtrack point: on a mismatch, let the last "%" swallow one more.
    const std::size_t n = value.size();
    const std::size_t m = tokens_.size();
    std::size_t p = 0, s = 0;
    std::size_t runP = std::u32string::npos, runS = 0;
    while (s < n) {
        if (p < m && (tokens_[p] == kAnyOne || tokens_[p] == value[s])) {
            ++p;
            ++s;
        } else if (p < m && tokens_[p] == kAnyRun) {
            runP = p++;
            runS = s;
        } else if (runP != std::u32string::npos) {
            p = runP + 1;
            s = ++runS;
        } else {
            return false;
        }
    }
    while (p < m && tokens_[p] == kAnyRun) ++p;
    return p == m;
}

void installFoldingLike(sqlite3* db) {
    if (!db) throw DatabaseError("The database connection has no SQLite handle.");
    for (int arity : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", arity, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  nullptr, foldingLike, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(std::string("Could not install the case-folding LIKE: ") +
                                sqlite3_errstr(rc));
    }
}

}  // namespace data
