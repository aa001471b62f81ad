#include "catalogue/colour_text.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace catalogue {

namespace {

struct NamedColour {
    const char* name;
    quint32 value;  // 00BBGGRR
};

// The names a colour is written with, in their canonical spelling.
constexpr std::array<NamedColour, 20> kNamedColours = {{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

// Colours of the desktop theme, which texts written by other tools may name, either by name
// or as $FF000000 plus the theme colour's index. They follow the program's own palette.
struct ThemeColour {
    const char* name;
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr std::array<ThemeColour, 16> kThemeColours = {{
    {"clMenu", 4, QPalette::Active, QPalette::Window},
    {"clWindow", 5, QPalette::Active, QPalette::Base},
    {"clWindowFrame", 6, QPalette::Active, QPalette::Shadow},
    {"clMenuText", 7, QPalette::Active, QPalette::WindowText},
    {"clWindowText", 8, QPalette::Active, QPalette::Text},
    {"clHighlight", 13, QPalette::Active, QPalette::Highlight},
    {"clHighlightText", 14, QPalette::Active, QPalette::HighlightedText},
    {"clBtnFace", 15, QPalette::Active, QPalette::Button},
    {"clBtnShadow", 16, QPalette::Active, QPalette::Dark},
    {"clGrayText", 17, QPalette::Disabled, QPalette::Text},
    {"clBtnText", 18, QPalette::Active, QPalette::ButtonText},
    {"clBtnHighlight", 20, QPalette::Active, QPalette::Light},
    {"cl3DDkShadow", 21, QPalette::Active, QPalette::Shadow},
    {"cl3DLight", 22, QPalette::Active, QPalette::Midlight},
    {"clInfoText", 23, QPalette::Active, QPalette::ToolTipText},
    {"clInfoBk", 24, QPalette::Active, QPalette::ToolTipBase},
}};

// Value of "no colour" and "the control's default colour" in the stored number form.
constexpr quint32 kNone = 0x1FFFFFFF;
constexpr quint32 kDefault = 0x20000000;
constexpr quint32 kThemeFlag = 0xFF000000;

QColor fromBgr(quint32 value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QColor themeColour(const ThemeColour& theme) {
    // Without an application there is no theme to follow.
    if (qGuiApp == nullptr) return QColor();
    return QGuiApplication::palette().color(theme.group, theme.role);
}

QColor fromNumber(quint32 value) {
    if (value == kNone || value == kDefault) return QColor();
    if ((value & kThemeFlag) == kThemeFlag) {
        const int index = static_cast<int>(value & 0xFF);
        for (const ThemeColour& theme : kThemeColours)
            if (theme.index == index) return themeColour(theme);
        return QColor();
    }
    // The high byte 1 or 2 marks a palette-relative colour of the same red, green and blue.
    if ((value >> 24) > 2) return QColor();
    return fromBgr(value);
}

bool parseNumber(const QString& text, quint32& value) {
    bool ok = false;
    qulonglong parsed = 0;
    if (text.startsWith(u'$')) {
        const QString digits = text.mid(1);
        if (digits.isEmpty() || digits.size() > 8) return false;
        parsed = digits.toULongLong(&ok, 16);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.size() > 8) return false;
        parsed = digits.toULongLong(&ok, 16);
    } else {
        // Decimal numbers only: toULongLong with base 10 refuses signs other than '+', and
        // a negative colour number names nothing we can show.
        if (text.startsWith(u'-') || text.startsWith(u'+')) return false;
        parsed = text.toULongLong(&ok, 10);
        if (ok && parsed > 0xFFFFFFFFull) ok = false;
    }
    if (!ok) return false;
    value = static_cast<quint32>(parsed);
    return true;
}

}  // namespace

QColor colourFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QColor();
    for (const NamedColour& named : kNamedColours)
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) return fromBgr(named.value);
    for (const ThemeColour& theme : kThemeColours)
        if (trimmed.compare(QLatin1String(theme.name), Qt::CaseInsensitive) == 0) return themeColour(theme);
    if (trimmed.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0 ||
        trimmed.compare(QLatin1String("clDefault"), Qt::CaseInsensitive) == 0)
        return QColor();
    quint32 value = 0;
    if (!parseNumber(trimmed, value)) return QColor();
    return fromNumber(value);
}

QString colourToText(const QColor& colour) {
    if (!colour.isValid()) return QString();
    const QColor rgb = colour.toRgb();
    const quint32 value = static_cast<quint32>(rgb.red()) | (static_cast<quint32>(rgb.green()) << 8) |
                          (static_cast<quint32>(rgb.blue()) << 16);
    for (const NamedColour& named : kNamedColours)
        if (named.value == value) return QString::fromLatin1(named.name);
    return QStringLiteral("$") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace catalogue
