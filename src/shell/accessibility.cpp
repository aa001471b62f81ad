#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace shell {

namespace {

// Dynamic properties a reading carries: that it is one, the text a display shows, and the text
// last announced (the old text of the next change).
constexpr char kReadingProperty[] = "shellReading";
constexpr char kDisplayedTextProperty[] = "shellReadingText";
constexpr char kAnnouncedTextProperty[] = "shellReadingAnnounced";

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

bool canBeReading(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) != nullptr ||
           qobject_cast<const QLCDNumber*>(widget) != nullptr;
}

// A reading as assistive technology sees it: static text named by its caption, whose value and
// text are what it shows.
class ReadingInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadingInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return readingText(widget());
        QString result = QAccessibleWidget::text(t);  // the name: own name, else the caption label's
        if (t == QAccessible::Name) {
            result = withoutMnemonic(result);
            if (result.isEmpty()) result = readingText(widget());
        }
        return result;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Text interface: read-only text without caret or selection.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString shown = readingText(widget());
        if (endOffset < 0 || endOffset > shown.size()) endOffset = shown.size();
        if (startOffset < 0 || startOffset >= endOffset) return QString();
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(readingText(widget()).size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return QString();
    }
};

QAccessibleInterface* readingFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return isReading(widget) ? new ReadingInterface(widget) : nullptr;
}

QAccessible::UpdateHandler previousUpdateHandler = nullptr;
void onAccessibilityUpdate(QAccessibleEvent* event);

// Hands an event on to whoever received them before: an earlier handler, or the platform's bridge.
void forward(QAccessibleEvent* event) {
    if (previousUpdateHandler != nullptr) {
        previousUpdateHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&onAccessibilityUpdate);
}

// Tells assistive technology that a reading shows another text (as a text change: that is
// what a screen reader speaks for static text).
void announce(QWidget* widget) {
    const QString shown = readingText(widget);
    const QString before = widget->property(kAnnouncedTextProperty).toString();
    if (shown == before) return;
    widget->setProperty(kAnnouncedTextProperty, shown);
    QAccessibleTextUpdateEvent change(widget, 0, before, shown);
    forward(&change);
}

void onAccessibilityUpdate(QAccessibleEvent* event) {
    // A label whose accessible name is empty reports every new text as a new name; for a reading
    // the name is its caption, which did not change: what changed is its text.
    QObject* object = event->object();
    if (event->type() == QAccessible::NameChanged && object != nullptr && object->isWidgetType() &&
        isReading(static_cast<QWidget*>(object))) {
        announce(static_cast<QWidget*>(object));
        return;
    }
    forward(event);
}

void installReadingSupport() {
    static const bool installed = [] {
        QAccessible::installFactory(&readingFactory);
        previousUpdateHandler = QAccessible::installUpdateHandler(&onAccessibilityUpdate);
        return true;
    }();
    (void)installed;
}

}  // namespace

void applyAccessibleNames(QWidget* root) {
    if (root == nullptr) return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    // Labels first, so that a control named by its label wins over any later rule.
    for (QWidget* widget : widgets) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label == nullptr || label->buddy() == nullptr) continue;
        // A captioned value is named by its caption through the label relation; a name set
        // here would hide the value it shows.
        if (canBeReading(label->buddy()) && label->buddy()->accessibleName().isEmpty()) {
            markReading(label->buddy());
        } else {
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

void markReading(QWidget* widget) {
    if (widget == nullptr || !canBeReading(widget)) return;
    installReadingSupport();
    widget->setProperty(kReadingProperty, true);
    widget->setProperty(kAnnouncedTextProperty, readingText(widget));
    // A label's first text already made it an ordinary interface; the next query makes a reading.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && dynamic_cast<ReadingInterface*>(existing) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

bool isReading(const QWidget* widget) {
    return widget != nullptr && widget->property(kReadingProperty).toBool();
}

QString readingText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* display = qobject_cast<const QLCDNumber*>(widget)) {
        const QVariant shown = display->property(kDisplayedTextProperty);
        return shown.isValid() ? shown.toString() : QString::number(display->value());
    }
    return QString();
}

void showReading(QLCDNumber* display, const QString& text) {
    if (display == nullptr) return;
    display->display(text);
    display->setProperty(kDisplayedTextProperty, text);
    if (isReading(display) && QAccessible::isActive()) announce(display);
}

}  // namespace shell
