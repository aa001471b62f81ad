#include "shell/accessibility.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

TEST(AccessibleNames, LabelsNameTheirControlsAndButtonsTheirCaptions) {
    QWidget panel;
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
    EXPECT_TRUE(unlabelled->accessibleName().isEmpty());
}
