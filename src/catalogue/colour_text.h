#pragma once
// Colour texts of the media types (the FONT_COLOR and FONT_BACK_COLOR columns): a colour name
// such as "clYellow" (any letter case) or "$" followed by hexadecimal digits of the value
// 00BBGGRR, blue in the high byte. Both registers and the browser's type colours use these.

#include <QColor>
#include <QString>

namespace catalogue {

// The colour a colour text names; an invalid QColor for an empty text and for a text that is
// neither a known name nor a colour number (the cell or swatch then keeps its own colours).
QColor colourFromText(const QString& text);

// The canonical colour text of `colour`: the name of the table in its own spelling when the
// colour has one ("clGray"), otherwise "$" and eight upper-case hexadecimal digits
// ("$00123456"). Alpha is ignored; an invalid colour gives an empty text (no colour).
QString colourToText(const QColor& colour);

}  // namespace catalogue
