#include "shell/stretch.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QWidget>
#include <climits>
#include <cstdint>

namespace shell {

int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t divisor = c;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
    const std::int64_t absDivisor = divisor < 0 ? -divisor : divisor;
    // Division truncates towards zero; a remainder of half the divisor or more moves one step
    // further away from zero, in the direction of the true quotient's sign.
    if (2 * absRemainder >= absDivisor) quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    if (quotient > INT_MAX || quotient < INT_MIN) return -1;
    return static_cast<int>(quotient);
}

namespace {

// Composite controls lay out their own parts (viewport, scroll bars, inner line edit, ...) when
// they are resized; scaling those parts as well would fight that.
bool holdsControls(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) == nullptr &&
           qobject_cast<const QAbstractSpinBox*>(widget) == nullptr &&
           qobject_cast<const QComboBox*>(widget) == nullptr &&
           qobject_cast<const QAbstractSlider*>(widget) == nullptr &&
           qobject_cast<const QAbstractButton*>(widget) == nullptr &&
           qobject_cast<const QLineEdit*>(widget) == nullptr &&
           qobject_cast<const QTabBar*>(widget) == nullptr &&
           qobject_cast<const QProgressBar*>(widget) == nullptr &&
           qobject_cast<const QLabel*>(widget) == nullptr;
}

bool layoutHolds(const QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (const QLayout* inner = item->layout(); inner != nullptr && layoutHolds(inner, widget)) {
            return true;
        }
    }
    return false;
}

// A layout, or Qt's own placement of a widget's internal parts (named "qt_..."), decides these
// bounds; they follow the resized parent by themselves.
bool placedByOwner(const QWidget* widget) {
    if (widget->objectName().startsWith(QLatin1String("qt_"))) return true;
    const QWidget* parent = widget->parentWidget();
    return parent != nullptr && parent->layout() != nullptr && layoutHolds(parent->layout(), widget);
}

void rescale(QWidget* widget, QSize oldClient, QSize newClient) {
    const QRect bounds = widget->geometry();
    const int left = mulDiv(bounds.x(), newClient.width(), oldClient.width());
    const int top = mulDiv(bounds.y(), newClient.height(), oldClient.height());
    const int right = mulDiv(bounds.x() + bounds.width(), newClient.width(), oldClient.width());
    const int bottom = mulDiv(bounds.y() + bounds.height(), newClient.height(), oldClient.height());
    widget->setGeometry(left, top, right - left, bottom - top);
}

}  // namespace

void stretchChildren(QWidget* root, QSize oldClient, QSize newClient) {
    if (root == nullptr || oldClient.isEmpty() || newClient.isEmpty()) return;
    const QList<QWidget*> children = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow()) continue;  // popups and dialogs are not part of the surface
        if (holdsControls(child)) stretchChildren(child, oldClient, newClient);
        if (!placedByOwner(child)) rescale(child, oldClient, newClient);
    }
}

}  // namespace shell
