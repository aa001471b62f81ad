#include "engine/captions/cea608_encoder.h"

#include <QStringList>

namespace engine {

namespace {

constexpr int kMaxRows = 4;
constexpr int kColumns = 32;

// Basic code of a character, or 0 when it needs the special set or has no code.
std::uint8_t basicCode(QChar c) {
    switch (c.unicode()) {
        case 0x00e1:
            return 0x2a;
        case 0x00e9:
            return 0x5c;
        case 0x00ed:
            return 0x5e;
        case 0x00f3:
            return 0x5f;
        case 0x00fa:
            return 0x60;
        case 0x00e7:
            return 0x7b;
        case 0x00f7:
            return 0x7c;
        case 0x00d1:
            return 0x7d;
        case 0x00f1:
            return 0x7e;
        case '*':
        case '\\':
        case '^':
        case '_':
        case '`':
        case '{':
        case '|':
        case '}':
        case '~':
            return 0;  // their basic codes carry accented letters
        default:
            return c.unicode() >= 0x20 && c.unicode() < 0x7f ? static_cast<std::uint8_t>(c.unicode()) : 0;
    }
}

// The two-byte code of a special or extended character, or {0, 0}.
std::pair<std::uint8_t, std::uint8_t> twoByteCode(QChar c) {
    for (std::uint8_t first = 0x11; first <= 0x13; ++first)
        for (std::uint8_t second = 0x20; second <= 0x3f; ++second) {
            // 0x11 0x39 is the transparent space, which a plain space serves.
            if (first == 0x11 && second == 0x39) continue;
            if (cea608CharacterOf(first, second) == c) return {first, second};
        }
    return {0, 0};
}

// What a decoder without the extended sets shows in place of an extended character: the letter
// without its accent, else a space.
std::uint8_t fallbackOf(QChar c) {
    const QString decomposed = c.decomposition();
    const QChar base = decomposed.isEmpty() ? QChar() : decomposed.front();
    return base.unicode() >= 0x20 && base.unicode() < 0x7f && basicCode(base) != 0
               ? static_cast<std::uint8_t>(base.unicode())
               : ' ';
}

class PairWriter {
public:
    void control(std::uint8_t first, std::uint8_t second) {
        flush();
        for (int i = 0; i < 2; ++i) pairs_.push_back({cea608WithParity(first), cea608WithParity(second)});
    }
    void character(std::uint8_t code) {
        if (pending_ == 0) {
            pending_ = code;
            return;
        }
        pairs_.push_back({cea608WithParity(pending_), cea608WithParity(code)});
        pending_ = 0;
    }
    void flush() {
        if (pending_ == 0) return;
        pairs_.push_back({cea608WithParity(pending_), cea608WithParity(0)});
        pending_ = 0;
    }
    std::vector<Cea608Pair> take() {
        flush();
        return std::move(pairs_);
    }

private:
    std::vector<Cea608Pair> pairs_;
    std::uint8_t pending_ = 0;
};

// Preamble address code of a 0-based row, column 0, white.
std::pair<std::uint8_t, std::uint8_t> preambleFor(int row) {
    constexpr std::uint8_t kFirst[15] = {0x11, 0x11, 0x12, 0x12, 0x15, 0x15, 0x16, 0x16,
                                         0x17, 0x17, 0x10, 0x13, 0x13, 0x14, 0x14};
    constexpr bool kSecondOfPair[15] = {false, true, false, true,  false, true,  false, true,
                                        false, true, false, false, true,  false, true};
    return {kFirst[row], static_cast<std::uint8_t>(kSecondOfPair[row] ? 0x60 : 0x40)};
}

}  // namespace

std::uint8_t cea608WithParity(std::uint8_t byte) {
    byte &= 0x7f;
    int ones = 0;
    for (std::uint8_t b = byte; b != 0; b >>= 1) ones += b & 1;
    return ones % 2 == 0 ? static_cast<std::uint8_t>(byte | 0x80) : byte;
}

std::vector<Cea608Pair> cea608PopOnCaption(const QString& text) {
    QStringList rows = text.split(QChar('\n'));
    if (rows.size() > kMaxRows) rows = rows.mid(rows.size() - kMaxRows);
    PairWriter writer;
    writer.control(0x14, 0x20);  // resume caption loading
    writer.control(0x14, 0x2e);  // erase what was loaded before
    const int firstRow = 15 - static_cast<int>(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const auto [first, second] = preambleFor(firstRow + i);
        writer.control(first, second);
        for (QChar c : rows[i].left(kColumns)) {
            if (const std::uint8_t code = basicCode(c); code != 0) {
                writer.character(code);
            } else if (const auto [set, code] = twoByteCode(c); set != 0) {
                // An extended character follows its stand-in, which it replaces.
                if (set != 0x11) writer.character(fallbackOf(c));
                writer.control(set, code);
            } else {
                writer.character('?');
            }
        }
    }
    writer.control(0x14, 0x2f);  // end of caption: show it
    return writer.take();
}

}  // namespace engine
