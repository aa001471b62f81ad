#pragma once
// Encodes a caption as the CEA-608 byte pairs (data channel 1, field 1) that put it on screen in
// pop-on style: load it off screen, then swap it on air at once. The built-in test pattern uses it to
// carry captions, as a card's test signal does, so the caption display can be checked without a card.

#include <QString>
#include <vector>

#include "engine/captions/cea608_decoder.h"

namespace engine {

// The pairs, with parity, for `text` (rows separated by line feeds, at most four, each cut to 32
// characters), ending with the end-of-caption code that shows it. Characters outside the basic and
// special sets become '?'. Control codes are sent twice, as broadcast practice wants.
std::vector<Cea608Pair> cea608PopOnCaption(const QString& text);

// Byte with odd parity in bit 7.
std::uint8_t cea608WithParity(std::uint8_t byte);

}  // namespace engine
