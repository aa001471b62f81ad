#pragma once
// Accessible names for screen readers and UI automation: a labelled control takes its
// label's text, a button or check box its caption. Panels call this once their controls exist.
//
// Readings (a label or digital display that shows a value: a time, a status text) keep their
// caption as their name, through the label relation, and expose what they show as their value
// and their text, announcing each change; a name must never replace the value.

#include <QString>

class QLCDNumber;
class QWidget;

namespace shell {

// Gives every control below `root` (and `root` itself) that has no accessible name yet the
// name its label or caption implies. Mnemonic ampersands are dropped. A label or digital
// display captioned by another label becomes a reading instead of taking the caption as its name.
void applyAccessibleNames(QWidget* root);

// Makes `widget` (a QLabel or a QLCDNumber) a reading. Its name is its caption label's text, or
// its own accessible name when no label captions it, or else what it shows.
void markReading(QWidget* widget);
bool isReading(const QWidget* widget);

// The text a reading shows now: a label's text, or what showReading() last put on a display.
QString readingText(const QWidget* widget);

// Shows `text` on a digital display (a QLCDNumber cannot give back a text such as "12:34:56")
// and announces the change to assistive technology.
void showReading(QLCDNumber* display, const QString& text);

}  // namespace shell
