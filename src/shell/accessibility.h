#pragma once
// Accessible names for screen readers and UI automation: a labelled control takes its
// label's text, a button or check box its caption. Panels call this once their controls exist.

class QWidget;

namespace shell {

// Gives every control below `root` (and `root` itself) that has no accessible name yet the
// name its label or caption implies. Mnemonic ampersands are dropped.
void applyAccessibleNames(QWidget* root);

}  // namespace shell
