/*
 * Checks the two-way conversion between colour texts and QColor. colourFromText reads a table name
 * in any letter case, a hex number after "$", a decimal number, or a theme name that follows the
 * application palette. colourToText writes the table name when the colour has one, otherwise "$00"
 * and six hex digits in blue-green-red order, and an empty text for an invalid colour. Texts that
 * name no colour must give an invalid QColor.
 */
#include "catalogue/colour_text.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace {

using catalogue::colourFromText;
using catalogue::colourToText;

// Every name of the table, read in any letter case, and written back in its own spelling.
TEST(ColourText, NamesRoundTripInCanonicalSpelling) {
    // Each row holds the text read, the RGB it must give, and the spelling colourToText must write
    // back, which differs from the text read only in letter case.
    struct Row {
        const char* read;
        QRgb rgb;
        const char* written;
    };
    const Row rows[] = {
        {"clblack", qRgb(0, 0, 0), "clBlack"},
        {"clMaroon", qRgb(0x80, 0, 0), "clMaroon"},
        {"CLGREEN", qRgb(0, 0x80, 0), "clGreen"},
        {"clolive", qRgb(0x80, 0x80, 0), "clOlive"},
        {"clNavy", qRgb(0, 0, 0x80), "clNavy"},
        {"clpurple", qRgb(0x80, 0, 0x80), "clPurple"},
        {"clTeal", qRgb(0, 0x80, 0x80), "clTeal"},
        {"clgray", qRgb(0x80, 0x80, 0x80), "clGray"},
        {"clSilver", qRgb(0xC0, 0xC0, 0xC0), "clSilver"},
        {"clred", qRgb(0xFF, 0, 0), "clRed"},
        {"cllime", qRgb(0, 0xFF, 0), "clLime"},
        {"clyellow", qRgb(0xFF, 0xFF, 0), "clYellow"},
        {"clblue", qRgb(0, 0, 0xFF), "clBlue"},
        {"clFuchsia", qRgb(0xFF, 0, 0xFF), "clFuchsia"},
        {"clAqua", qRgb(0, 0xFF, 0xFF), "clAqua"},
        {"clwhite", qRgb(0xFF, 0xFF, 0xFF), "clWhite"},
        {"clMoneyGreen", qRgb(0xC0, 0xDC, 0xC0), "clMoneyGreen"},
        {"clskyblue", qRgb(0xA6, 0xCA, 0xF0), "clSkyBlue"},
        {"clCream", qRgb(0xFF, 0xFB, 0xF0), "clCream"},
        {"clMedGray", qRgb(0xA0, 0xA0, 0xA4), "clMedGray"},
    };
    for (const Row& row : rows) {
        // The trace labels any failure with the text read, since every row goes through the same
        // assertions.
        SCOPED_TRACE(row.read);
        const QColor colour = colourFromText(QString::fromLatin1(row.read));
        // ASSERT ends the row here, so rgb() and the written text are never compared for an
        // invalid colour.
        ASSERT_TRUE(colour.isValid());
        EXPECT_EQ(colour.rgb(), row.rgb);
        EXPECT_EQ(colourToText(colour), QString::fromLatin1(row.written));
    }
}

// Colours without a name are numbers of 00BBGGRR; a number that is a named colour comes back
// as the name.
TEST(ColourText, NumbersRoundTripAsEightHexDigits) {
    struct Row {
        const char* name;
        const char* read;
        QRgb rgb;
        const char* written;
    };
    // Worked example: "$00123456" holds blue 0x12, green 0x34 and red 0x56, hence qRgb(0x56, 0x34,
    // 0x12). "65535" is 0x0000FFFF, with red and green at 0xFF, which is clYellow. The 0x02 high
    // byte of "$02010203" is not kept, so the colour is written back with 00.
    const Row rows[] = {
        {"blue high, red low", "$00123456", qRgb(0x56, 0x34, 0x12), "$00123456"},
        {"lower-case digits", "$00abcdef", qRgb(0xEF, 0xCD, 0xAB), "$00ABCDEF"},
        {"short number", "$FF", qRgb(0xFF, 0, 0), "clRed"},
        {"named value as a number", "$00808080", qRgb(0x80, 0x80, 0x80), "clGray"},
        {"decimal number", "65535", qRgb(0xFF, 0xFF, 0), "clYellow"},
        {"palette-relative high byte", "$02010203", qRgb(0x03, 0x02, 0x01), "$00010203"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor colour = colourFromText(QString::fromLatin1(row.read));
        ASSERT_TRUE(colour.isValid());
        EXPECT_EQ(colour.rgb(), row.rgb);
        EXPECT_EQ(colourToText(colour), QString::fromLatin1(row.written));
        // Reading the written text again must give the same colour, so a name and its number read
        // alike.
        EXPECT_EQ(colourFromText(colourToText(colour)).rgb(), row.rgb);
    }
}

TEST(ColourText, ChosenColoursAreWrittenCanonically) {
    // The red 0x12 lands in the last two digits because the number is written blue first.
    EXPECT_EQ(colourToText(QColor(0x12, 0x34, 0x56)), "$00563412");
    EXPECT_EQ(colourToText(QColor(0xFF, 0xFF, 0x00)), "clYellow");
    // Transparency is not part of a colour text.
    EXPECT_EQ(colourToText(QColor(0x80, 0x80, 0x80, 0x10)), "clGray");
    // An invalid QColor is written as an empty text.
    EXPECT_EQ(colourToText(QColor()), "");
}

TEST(ColourText, TextsThatNameNoColourGiveNoColour) {
    // Covers blank texts, names outside the table or without the cl prefix, a bare "$" or non-hex
    // digits, ten digits, a negative or 0x-prefixed number, two rejected high bytes, and letters
    // after decimal digits.
    const char* const texts[] = {"",   "   ", "clPink", "black",     "$",         "$GG000000", "$0012345678",
                                 "-5", "0x",  "clNone", "clDefault", "$1FFFFFFF", "$20000000", "12abc"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(colourFromText(QString::fromLatin1(text)).isValid());
    }
}

// Theme colours follow the program's palette, by name or by their number.
TEST(ColourText, ThemeColoursFollowThePalette) {
    // The expected colour comes from the live palette, so the test holds under whatever theme the
    // application runs.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(colourFromText("clBtnFace").rgb(), face.rgb());
    // The number with high byte FF and low byte 0F reads as the same palette colour as the name
    // clBtnFace.
    EXPECT_EQ(colourFromText("$FF00000F").rgb(), face.rgb());
    EXPECT_EQ(colourFromText("clwindow").rgb(),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Base).rgb());
    // Not every number with high byte FF is a theme colour: with 0xFE as the low byte it gives
    // none.
    EXPECT_FALSE(colourFromText("$FF0000FE").isValid());
}

}  // namespace
