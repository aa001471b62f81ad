#pragma once
// Fonts of Designer forms that a form cannot state itself. Forms give font sizes in points, which
// grow with the screen's resolution; the desk's readings and big buttons keep fixed pixel sizes
// instead. A form asks for them with two dynamic properties on the widget:
//   fontPixelSize  the font's size in pixels;
//   fontStyleHint  a QFont::StyleHint name ("Monospace"), the kind of font that stands in when
//                  the family is missing.
// Panels call this right after setupUi.

class QWidget;

namespace shell {

inline constexpr char kFontPixelSizeProperty[] = "fontPixelSize";
inline constexpr char kFontStyleHintProperty[] = "fontStyleHint";

// Applies the properties above to `root` and every widget below it that carries them.
void applyFormFonts(QWidget* root);

}  // namespace shell
