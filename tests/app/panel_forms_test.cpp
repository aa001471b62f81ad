// The panels built from Designer forms: each takes the design size the main window places it by,
// and the readings and big buttons keep their fixed pixel sizes whatever the screen's resolution.

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/title_strip.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_panel.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"

namespace {

// Each panel the main window places: the object name it must carry, a factory that builds it on
// the given parent (which then owns and frees it), and the size it must take once built.
struct PanelRow {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    QSize designSize;
};

// The title strip is the only panel given its size from outside: the width passed first, 1594, is
// the width expected, beside its own fixed height.
const PanelRow kPanels[] = {
    {"RecordingGroup", [](QWidget* p) { return new capture::RecordingPanel(p); },
     capture::RecordingPanel::kDesignSize},
    {"GBRec", [](QWidget* p) { return new capture::RecSettingsGroup(p); },
     capture::RecSettingsGroup::kDesignSize},
    {"GBPlay", [](QWidget* p) { return new playback::PlayerPanel(p); }, playback::PlayerPanel::kDesignSize},
    {"GBPlayer", [](QWidget* p) { return new playback::PlayerSettingsGroup(p); },
     playback::PlayerSettingsGroup::kDesignSize},
    {"TitleStrip", [](QWidget* p) { return new app::TitleStrip(1594, 165, 818, 611, p); },
     QSize(1594, app::TitleStrip::kHeight)},
};

// A control is found by object name inside the panel named in the same row, and its font must
// match all three fields.
struct FontRow {
    const char* panel;
    const char* control;
    int pixelSize;
    bool bold;
    QFont::StyleHint hint;
};

// Every panel name here must match a name in kPanels; otherwise nothing is built, findChild
// returns null and the row fails its ASSERT.
const FontRow kFonts[] = {
    {"RecordingGroup", "EdCodigo", 17, true, QFont::AnyStyle},
    {"RecordingGroup", "BtRec", 18, true, QFont::AnyStyle},
    {"RecordingGroup", "BtStopRec", 18, true, QFont::AnyStyle},
    {"RecordingGroup", "LblStatusRec", 24, true, QFont::AnyStyle},
    {"RecordingGroup", "LabelTempoIngest", 17, true, QFont::Monospace},
    {"GBRec", "TempoAtualRec", 16, true, QFont::Monospace},
    {"GBRec", "LbLDelayAtual", 16, true, QFont::Monospace},
    {"GBPlay", "TempoAtual", 17, true, QFont::Monospace},
    {"GBPlay", "LblStatusPlay", 24, true, QFont::AnyStyle},
    {"TitleStrip", "LabelLogo", 29, true, QFont::AnyStyle},
    {"TitleStrip", "LabelPlayer", 15, true, QFont::AnyStyle},
};

// A surface with the main window's font, as the panels are built on it.
std::unique_ptr<QWidget> surface() {
    // The surface's 13-pixel font differs from every size in kFonts, so a control that only
    // inherited the surface font would fail the check.
    auto widget = std::make_unique<QWidget>();
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    widget->setFont(font);
    return widget;
}

}  // namespace

TEST(PanelForms, EachPanelTakesItsDesignSizeAndName) {
    for (const PanelRow& row : kPanels) {
        SCOPED_TRACE(row.name);
        // A fresh surface for each row, so no panel shares a parent with another and each is freed
        // before the next is built.
        auto parent = surface();
        QWidget* panel = row.make(parent.get());
        EXPECT_EQ(panel->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(panel->size(), row.designSize);
    }
}

TEST(PanelForms, ReadingsAndBigButtonsKeepTheirPixelSizes) {
    for (const FontRow& row : kFonts) {
        SCOPED_TRACE(row.control);
        auto parent = surface();
        for (const PanelRow& panel : kPanels) {
            // Only the panel the row names is built, so the recursive findChild below can only
            // find that panel's control.
            if (QString::fromLatin1(panel.name) == QString::fromLatin1(row.panel)) panel.make(parent.get());
        }
        auto* control = parent->findChild<QWidget*>(QString::fromLatin1(row.control));
        ASSERT_NE(control, nullptr);
        const QFont font = control->font();
        EXPECT_EQ(font.pixelSize(), row.pixelSize);
        EXPECT_EQ(font.bold(), row.bold);
        EXPECT_EQ(font.styleHint(), row.hint);
    }
}
