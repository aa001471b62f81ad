#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace shell {

namespace {

QString withoutMnemonic(QString text) {
    // "&&" is a literal ampersand; a single one only marks the shortcut letter.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

void nameIfUnnamed(QWidget* widget, const QString& name) {
    if (widget->accessibleName().isEmpty() && !name.isEmpty()) widget->setAccessibleName(name);
}

}  // namespace

void applyAccessibleNames(QWidget* root) {
    if (root == nullptr) return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    // Labels first, so that a control named by its label wins over any later rule.
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->buddy() != nullptr) {
            nameIfUnnamed(label->buddy(), withoutMnemonic(label->text()));
        }
    }
    for (QWidget* widget : widgets) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            QString caption = withoutMnemonic(button->text());
            if (caption.isEmpty()) caption = button->toolTip();
            nameIfUnnamed(button, caption);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            nameIfUnnamed(group, withoutMnemonic(group->title()));
        }
    }
}

}  // namespace shell
