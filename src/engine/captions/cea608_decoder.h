#pragma once
// Line 21 closed captions (CEA-608), data channel 1 of field 1: the byte pairs a source carries with
// its pictures (in the caption data of the card's ancillary packets or of a file), decoded into the
// text a television set shows. Pop-on, roll-up and paint-on captions, the basic, special and extended
// (Spanish, French, Portuguese, German) characters; colours, styles and flashing are not shown.
//
// Pure and single-threaded: one decoder per caption stream, fed in picture order.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// How a frame's caption data is packed; the values are those of the GStreamer caption meta.
enum class CaptionDataFormat {
    Cea608Raw = 1,   // byte pairs of field 1
    Cea608S334 = 2,  // triplets: field flag (0x80 = field 1), then the pair
    Cea708Raw = 3,   // cc_data triplets: marker, valid and type bits, then the pair
    Cea708Cdp = 4,   // caption distribution packets (what SDI ancillary data carries)
};

struct Cea608Pair {
    std::uint8_t first = 0x80;  // with odd parity in bit 7, as transmitted
    std::uint8_t second = 0x80;
    bool operator==(const Cea608Pair&) const = default;
};

// The field-1 byte pairs in one frame's caption data; malformed or truncated data gives what could be
// read before the fault.
std::vector<Cea608Pair> cea608FieldOnePairs(CaptionDataFormat format, const std::uint8_t* data,
                                            std::size_t size);

// The character of a two-byte code of the special (first byte 0x11, second 0x30-0x3f) or extended
// sets (0x12 and 0x13, second 0x20-0x3f), bytes without parity; a null character for other codes.
QChar cea608CharacterOf(std::uint8_t first, std::uint8_t second);

class Cea608Decoder {
public:
    static constexpr int kRows = 15;
    static constexpr int kColumns = 32;

    Cea608Decoder();

    // Takes the next pair of the stream; returns true when the shown text changed.
    bool feed(Cea608Pair pair);
    // The caption on screen: its rows from top to bottom, blanks at both ends dropped, joined by line
    // feeds; empty when nothing is shown.
    QString text() const;
    void reset();

private:
    enum class Mode { PopOn, RollUp, PaintOn };
    using Memory = std::array<std::array<QChar, kColumns>, kRows>;

    bool control(std::uint8_t first, std::uint8_t second);
    bool miscControl(std::uint8_t code);
    void preamble(std::uint8_t first, std::uint8_t second);
    bool put(QChar character);
    bool backspace();
    bool carriageReturn();
    Memory& target() { return mode_ == Mode::PopOn ? hidden_ : shown_; }
    static void clear(Memory& memory);

    Memory shown_{};
    Memory hidden_{};
    Mode mode_ = Mode::PopOn;
    int row_ = kRows - 1;
    int column_ = 0;
    int rollRows_ = 2;
    bool channelOne_ = true;
    // Control codes are sent twice for robustness; the repeat right after the first is dropped.
    Cea608Pair lastControl_{0, 0};
    bool lastWasControl_ = false;
};

}  // namespace engine
