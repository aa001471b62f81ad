#pragma once
// Small shared functions: texts written once as UTF-8 constants, timecode text, tolerant number
// parsing, grid column fit, file size.

#include <QString>
#include <Qt>
#include <cstdint>

#include "engine/core/text.h"

class QTableView;
class QLocale;

namespace shell {

// A text constant of the program (UTF-8 source) as a QString; the engine's conversion serves both.
using engine::utf8;

// Seconds to "HH:MM:SS:FF" at 30 frames per second; frames run 0..30 (no carry into seconds).
QString formataTempo(double segundos);

// A number text with "." or "," (the rightmost one is the decimal separator) to a number,
// using the system's number format; 0 when the text is not a number.
double textoParaReal(const QString& texto);
// The same with a given number format in place of the system's.
double textoParaReal(const QString& texto, const QLocale& sistema);

// Header data role (horizontal sections) holding a column's minimum width in pixels;
// 0 or absent marks a column of fixed width.
inline constexpr int kColumnMinimumWidthRole = Qt::UserRole + 77;

// Shares the grid's free width among its columns that carry a minimum width, never
// going below that minimum; fixed columns keep their width.
void ajustaColunas(QTableView* grade);

// Low 32 bits of the file's size; 4294967295 when the file cannot be opened.
std::uint32_t tamanhoArquivo(const QString& caminho);

}  // namespace shell
