#include "engine/captions/cea608_decoder.h"

#include <QStringList>
#include <algorithm>

namespace engine {

namespace {

constexpr std::uint8_t kNoParity = 0x7f;

// Basic characters that differ from ASCII.
QChar basicCharacter(std::uint8_t code) {
    switch (code) {
        case 0x2a:
            return QChar(0x00e1);  // á
        case 0x5c:
            return QChar(0x00e9);  // é
        case 0x5e:
            return QChar(0x00ed);  // í
        case 0x5f:
            return QChar(0x00f3);  // ó
        case 0x60:
            return QChar(0x00fa);  // ú
        case 0x7b:
            return QChar(0x00e7);  // ç
        case 0x7c:
            return QChar(0x00f7);  // ÷
        case 0x7d:
            return QChar(0x00d1);  // Ñ
        case 0x7e:
            return QChar(0x00f1);  // ñ
        case 0x7f:
            return QChar(0x2588);  // solid block
        default:
            return QChar(code);
    }
}

// Second bytes 0x30-0x3f after 0x11: special characters.
constexpr char16_t kSpecial[16] = {0x00ae, 0x00b0, 0x00bd, 0x00bf, 0x2122, 0x00a2, 0x00a3, 0x266a,
                                   0x00e0, 0x0020, 0x00e8, 0x00e2, 0x00ea, 0x00ee, 0x00f4, 0x00fb};
// Second bytes 0x20-0x3f after 0x12: Spanish and French extended characters.
constexpr char16_t kExtendedSpanishFrench[32] = {
    0x00c1, 0x00c9, 0x00d3, 0x00da, 0x00dc, 0x00fc, 0x2018, 0x00a1, 0x002a, 0x2019, 0x2014,
    0x00a9, 0x2120, 0x2022, 0x201c, 0x201d, 0x00c0, 0x00c2, 0x00c7, 0x00c8, 0x00ca, 0x00cb,
    0x00eb, 0x00ce, 0x00cf, 0x00ef, 0x00d4, 0x00d9, 0x00f9, 0x00db, 0x00ab, 0x00bb};
// Second bytes 0x20-0x3f after 0x13: Portuguese and German extended characters.
constexpr char16_t kExtendedPortugueseGerman[32] = {
    0x00c3, 0x00e3, 0x00cd, 0x00cc, 0x00ec, 0x00d2, 0x00f2, 0x00d5, 0x00f5, 0x007b, 0x007d,
    0x005c, 0x005e, 0x005f, 0x007c, 0x007e, 0x00c4, 0x00e4, 0x00d6, 0x00f6, 0x00df, 0x00a5,
    0x00a4, 0x2502, 0x00c5, 0x00e5, 0x00d8, 0x00f8, 0x250c, 0x2510, 0x2514, 0x2518};

// Row (0-based) of a preamble address code, from its first byte's low three bits and the row bit of
// its second byte.
constexpr int kPreambleRows[8][2] = {{10, 10}, {0, 1}, {2, 3}, {11, 12}, {13, 14}, {4, 5}, {6, 7}, {8, 9}};

bool oddParity(std::uint8_t byte) {
    int ones = 0;
    for (std::uint8_t b = byte; b != 0; b >>= 1) ones += b & 1;
    return ones % 2 == 1;
}

void addPair(std::vector<Cea608Pair>& pairs, std::uint8_t first, std::uint8_t second) {
    pairs.push_back({first, second});
}

void addTriplets(std::vector<Cea608Pair>& pairs, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t header = data[i * 3];
        const bool valid = (header & 0x04) != 0;
        const int type = header & 0x03;
        if (valid && type == 0) addPair(pairs, data[i * 3 + 1], data[i * 3 + 2]);
    }
}

}  // namespace

QChar cea608CharacterOf(std::uint8_t first, std::uint8_t second) {
    if (first == 0x11 && second >= 0x30 && second <= 0x3f) return QChar(kSpecial[second - 0x30]);
    if ((first == 0x12 || first == 0x13) && second >= 0x20 && second <= 0x3f)
        return QChar((first == 0x12 ? kExtendedSpanishFrench : kExtendedPortugueseGerman)[second - 0x20]);
    return {};
}

std::vector<Cea608Pair> cea608FieldOnePairs(CaptionDataFormat format, const std::uint8_t* data,
                                            std::size_t size) {
    std::vector<Cea608Pair> pairs;
    if (data == nullptr) return pairs;
    switch (format) {
        case CaptionDataFormat::Cea608Raw:
            for (std::size_t i = 0; i + 1 < size; i += 2) addPair(pairs, data[i], data[i + 1]);
            break;
        case CaptionDataFormat::Cea608S334:
            for (std::size_t i = 0; i + 2 < size; i += 3)
                if ((data[i] & 0x80) != 0) addPair(pairs, data[i + 1], data[i + 2]);
            break;
        case CaptionDataFormat::Cea708Raw:
            addTriplets(pairs, data, size / 3);
            break;
        case CaptionDataFormat::Cea708Cdp: {
            // Header: 0x96 0x69, length, frame rate, flags, sequence counter (2); then sections.
            if (size < 7 || data[0] != 0x96 || data[1] != 0x69) break;
            const std::size_t length = std::min<std::size_t>(data[2], size);
            std::size_t at = 7;
            if ((data[4] & 0x80) != 0) at += 5;  // time code section
            if (at + 2 > length || data[at] != 0x72) break;
            const std::size_t count = data[at + 1] & 0x1f;
            at += 2;
            addTriplets(pairs, data + at, std::min(count, (length - at) / 3));
            break;
        }
    }
    return pairs;
}

Cea608Decoder::Cea608Decoder() { reset(); }

void Cea608Decoder::clear(Memory& memory) {
    for (auto& row : memory) row.fill(QChar());
}

void Cea608Decoder::reset() {
    clear(shown_);
    clear(hidden_);
    mode_ = Mode::PopOn;
    row_ = kRows - 1;
    column_ = 0;
    rollRows_ = 2;
    channelOne_ = true;
    lastControl_ = {0, 0};
    lastWasControl_ = false;
}

bool Cea608Decoder::feed(Cea608Pair pair) {
    // A byte that fails its parity check was damaged on the way; the pair is dropped.
    if (!oddParity(pair.first) || !oddParity(pair.second)) {
        lastWasControl_ = false;
        return false;
    }
    const std::uint8_t first = pair.first & kNoParity;
    const std::uint8_t second = pair.second & kNoParity;
    if (first == 0 && second == 0) return false;  // padding between captions

    if (first >= 0x10 && first <= 0x1f) {
        if (second < 0x20) {
            lastWasControl_ = false;
            return false;
        }
        const Cea608Pair code{first, second};
        if (lastWasControl_ && lastControl_ == code) {
            lastWasControl_ = false;
            return false;
        }
        lastControl_ = code;
        lastWasControl_ = true;
        channelOne_ = (first & 0x08) == 0;
        return channelOne_ && control(first & 0x17, second);
    }
    lastWasControl_ = false;
    if (first < 0x10 || !channelOne_) return false;  // extended data services, or another channel
    bool changed = put(basicCharacter(first));
    if (second >= 0x20) changed = put(basicCharacter(second)) || changed;
    return changed;
}

bool Cea608Decoder::control(std::uint8_t first, std::uint8_t second) {
    if (second >= 0x40) {
        preamble(first, second);
        return false;
    }
    switch (first) {
        case 0x11:
            if (second >= 0x30) return put(cea608CharacterOf(first, second));
            return put(QChar(' '));  // a mid-row style change takes a column, shown as a space
        case 0x12:
        case 0x13: {
            // An extended character replaces the basic one sent before it for older sets.
            const bool removed = backspace();
            return put(cea608CharacterOf(first, second)) || removed;
        }
        case 0x14:
            return second <= 0x2f && miscControl(second);
        case 0x17:
            if (second >= 0x21 && second <= 0x23) column_ = std::min(kColumns - 1, column_ + (second - 0x20));
            return false;
        default:
            return false;
    }
}

bool Cea608Decoder::miscControl(std::uint8_t code) {
    switch (code) {
        case 0x20:  // resume caption loading
            mode_ = Mode::PopOn;
            return false;
        case 0x21:  // backspace
            return backspace();
        case 0x24: {  // delete to end of row
            bool changed = false;
            for (int c = column_; c < kColumns; ++c) {
                changed = changed || !target()[row_][c].isNull();
                target()[row_][c] = QChar();
            }
            return changed && mode_ != Mode::PopOn;
        }
        case 0x25:  // roll-up, 2, 3 or 4 rows
        case 0x26:
        case 0x27: {
            const bool wasRolling = mode_ == Mode::RollUp;
            rollRows_ = code - 0x23;
            mode_ = Mode::RollUp;
            if (wasRolling) return false;
            // Entering roll-up from another mode starts from a clear screen at the bottom row.
            const bool changed = !text().isEmpty();
            clear(shown_);
            row_ = kRows - 1;
            column_ = 0;
            return changed;
        }
        case 0x29:  // resume direct captioning
            mode_ = Mode::PaintOn;
            return false;
        case 0x2c: {  // erase displayed memory
            const bool changed = !text().isEmpty();
            clear(shown_);
            return changed;
        }
        case 0x2d:  // carriage return
            return carriageReturn();
        case 0x2e:  // erase non-displayed memory
            clear(hidden_);
            return false;
        case 0x2f: {  // end of caption: the loaded caption goes on air
            const QString before = text();
            std::swap(shown_, hidden_);
            mode_ = Mode::PopOn;
            return text() != before;
        }
        default:  // flash on, text restart, resume text display: text mode is not shown
            return false;
    }
}

void Cea608Decoder::preamble(std::uint8_t first, std::uint8_t second) {
    const int row = kPreambleRows[first & 0x07][(second & 0x20) != 0 ? 1 : 0];
    if (mode_ == Mode::RollUp && row != row_) {
        // The roll-up window moves to the new base row, taking its rows along.
        Memory moved{};
        clear(moved);
        for (int r = 0; r < rollRows_; ++r) {
            const int from = row_ - r;
            const int to = row - r;
            if (from >= 0 && to >= 0) moved[to] = shown_[from];
        }
        shown_ = moved;
    }
    row_ = row;
    column_ = (second & 0x10) != 0 ? ((second & 0x0e) >> 1) * 4 : 0;
}

bool Cea608Decoder::put(QChar character) {
    Memory& memory = target();
    memory[row_][column_] = character;
    column_ = std::min(kColumns - 1, column_ + 1);
    return mode_ != Mode::PopOn;
}

bool Cea608Decoder::backspace() {
    if (column_ == 0) return false;
    --column_;
    target()[row_][column_] = QChar();
    return mode_ != Mode::PopOn;
}

bool Cea608Decoder::carriageReturn() {
    if (mode_ != Mode::RollUp) {
        row_ = std::min(kRows - 1, row_ + 1);
        column_ = 0;
        return false;
    }
    const int top = std::max(0, row_ - rollRows_ + 1);
    for (int r = top; r < row_; ++r) shown_[r] = shown_[r + 1];
    shown_[row_].fill(QChar());
    // A row that scrolled out of the window is gone.
    for (int r = 0; r < top; ++r) shown_[r].fill(QChar());
    column_ = 0;
    return true;
}

QString Cea608Decoder::text() const {
    QStringList rows;
    for (const auto& row : shown_) {
        QString line;
        for (QChar c : row) line += c.isNull() ? QChar(' ') : c;
        line = line.trimmed();
        if (!line.isEmpty()) rows << line;
    }
    return rows.join(QChar('\n'));
}

}  // namespace engine
