#include "shell/form_fonts.h"

#include <QFont>
#include <QMetaEnum>
#include <QWidget>

namespace shell {

namespace {

void applyTo(QWidget* widget) {
    const QVariant pixels = widget->property(kFontPixelSizeProperty);
    const QVariant hint = widget->property(kFontStyleHintProperty);
    if (!pixels.isValid() && !hint.isValid()) return;
    // The widget's own font, so what the form set (family, weight) stays and the rest is inherited.
    QFont font = widget->font();
    if (pixels.isValid() && pixels.toInt() > 0) font.setPixelSize(pixels.toInt());
    if (hint.isValid()) {
        bool known = false;
        const int value =
            QMetaEnum::fromType<QFont::StyleHint>().keyToValue(hint.toString().toLatin1(), &known);
        if (known) font.setStyleHint(static_cast<QFont::StyleHint>(value));
    }
    widget->setFont(font);
}

}  // namespace

void applyFormFonts(QWidget* root) {
    if (root == nullptr) return;
    applyTo(root);
    for (QWidget* widget : root->findChildren<QWidget*>()) applyTo(widget);
}

}  // namespace shell
