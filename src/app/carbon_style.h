#pragma once
// The program's dark look ("Carbon"): Fusion with a dark palette and a style sheet.

class QApplication;

namespace app {

// Applies the dark look to every window; false when the Fusion style is not available
// (the program then goes on with the default look).
bool applyCarbonStyle(QApplication& application);

}  // namespace app
