#pragma once
// Screen-filling of the main window: every control keeps its design proportions by scaling its
// edges with the ratio of the new client size to the design client size. Fonts keep their size.

#include <QSize>

class QWidget;

namespace shell {

// a * b / c with a 64-bit product, rounded to the nearest integer with halves away from zero.
// A zero divisor or a result outside the int range gives -1, as the platform's MulDiv does.
int mulDiv(int a, int b, int c);

// Rescales every control below `root` (not `root` itself), deepest first: left and right edges by
// newClient.width / oldClient.width, top and bottom edges by the heights. Controls placed by a
// layout, and the inner parts of composite controls, are left to their owner. Does nothing when
// either size is empty.
void stretchChildren(QWidget* root, QSize oldClient, QSize newClient);

}  // namespace shell
