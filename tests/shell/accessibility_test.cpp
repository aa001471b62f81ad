/*
 * Tests how shell helpers give widgets accessible names and values. applyAccessibleNames names a
 * control from its buddy label or its own caption, with the mnemonic ampersand dropped, keeps a
 * name already set and leaves a control with neither unnamed. A widget passed to markReading
 * reports what it currently shows as its accessible value and text. It takes its name from a
 * caption when it has one, otherwise from what it shows. showReading updates such a widget's shown
 * value.
 */
#include "shell/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

TEST(AccessibleNames, LabelsNameTheirControlsAndButtonsTheirCaptions) {
    QWidget panel;
    // The buddy caption "&Código:" must become the name "Código:", without the ampersand.
    auto* label = new QLabel("&Código:", &panel);
    auto* code = new QLineEdit(&panel);
    label->setBuddy(code);
    auto* rec = new QPushButton("REC", &panel);
    auto* check = new QCheckBox("Audio &Preview", &panel);
    auto* named = new QPushButton("X", &panel);
    named->setAccessibleName("Fechar");
    auto* unlabelled = new QLineEdit(&panel);

    shell::applyAccessibleNames(&panel);

    EXPECT_EQ(code->accessibleName(), "Código:");
    EXPECT_EQ(rec->accessibleName(), "REC");
    EXPECT_EQ(check->accessibleName(), "Audio Preview");
    EXPECT_EQ(named->accessibleName(), "Fechar");  // an explicit name is kept
    // An edit with no buddy label and no caption gets no name.
    EXPECT_TRUE(unlabelled->accessibleName().isEmpty());
}

namespace {

QAccessibleInterface* accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

}  // namespace

TEST(AccessibleNames, ReadingsKeepTheirCaptionAsNameAndShowTheirValue) {
    QWidget panel;
    auto* caption = new QLabel("duração", &panel);
    auto* duration = new QLabel("00:00:00:00", &panel);
    caption->setBuddy(duration);
    auto* clock = new QLCDNumber(8, &panel);
    clock->setAccessibleName("Hora");
    auto* status = new QLabel("STOP", &panel);
    shell::markReading(clock);
    shell::markReading(status);
    shell::applyAccessibleNames(&panel);
    // Giving the captioned label a fixed name would hide its changing value, so its name has to
    // come through the label relation instead.
    EXPECT_TRUE(duration->accessibleName().isEmpty()) << "no name hides the value";

    const struct {
        const char* name;
        QWidget* widget;
        std::function<void(const QString&)> show;
        // A null caption means the expected name is the shown text itself, as in the status row,
        // whose name goes from "REC" to "STOP".
        const char* caption;  // nullptr: named by what it shows
        QString first, second;
    } rows[] = {
        {"captioned label", duration, [&](const QString& t) { duration->setText(t); }, "duração",
         "00:00:01:12", "00:00:02:03"},
        {"clock", clock, [&](const QString& t) { shell::showReading(clock, t); }, "Hora", "12:34:56",
         "12:34:57"},
        {"status text", status, [&](const QString& t) { status->setText(t); }, nullptr, "REC", "STOP"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface* iface = accessible(row.widget);
        ASSERT_NE(iface, nullptr);
        ASSERT_NE(iface->textInterface(), nullptr);
        // Two values are shown in turn to prove the value, the whole text (0 to -1) and the
        // character count follow each change rather than the first value only.
        for (const QString& shown : {row.first, row.second}) {
            row.show(shown);
            EXPECT_EQ(iface->text(QAccessible::Value), shown);
            EXPECT_EQ(iface->textInterface()->text(0, -1), shown);
            EXPECT_EQ(iface->textInterface()->characterCount(), shown.size());
            EXPECT_EQ(iface->text(QAccessible::Name), row.caption ? QString::fromUtf8(row.caption) : shown);
        }
    }

    // The caption is found through the label relation.
    const auto labels = accessible(duration)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), caption);

    // An edit captioned by a label still takes the caption as its name.
    auto* codeCaption = new QLabel("Código", &panel);
    auto* code = new QLineEdit(&panel);
    codeCaption->setBuddy(code);
    shell::applyAccessibleNames(&panel);
    EXPECT_EQ(code->accessibleName(), "Código");
    EXPECT_FALSE(shell::isReading(code));
}
