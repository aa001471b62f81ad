// What forms hand to the shell: fixed pixel sizes and fallback kinds of fonts as dynamic
// properties, and the radio group's items and columns as properties.

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWidget>

#include "shell/form_fonts.h"
#include "shell/radio_group.h"

namespace {

struct FontCase {
    const char* name;
    QVariant pixelSize;
    QVariant styleHint;
    int expectedPixelSize;  // -1: the size the label inherits
    QFont::StyleHint expectedHint;
};

const FontCase kFontCases[] = {
    {"pixel size", 17, {}, 17, QFont::AnyStyle},
    {"pixel size and monospace", 16, QStringLiteral("Monospace"), 16, QFont::Monospace},
    {"hint alone", {}, QStringLiteral("Serif"), -1, QFont::Serif},
    {"unknown hint", 24, QStringLiteral("NoSuchHint"), 24, QFont::AnyStyle},
    {"nothing asked", {}, {}, -1, QFont::AnyStyle},
};

}  // namespace

TEST(FormFonts, PixelSizesAndHintsApplyOverWhatTheFormSet) {
    for (const FontCase& row : kFontCases) {
        SCOPED_TRACE(row.name);
        QWidget panel;
        QFont panelFont(QStringLiteral("DejaVu Sans"));
        panelFont.setPixelSize(13);
        panel.setFont(panelFont);
        auto* label = new QLabel(&panel);
        // As a form sets it: only the weight is the label's own.
        QFont formFont;
        formFont.setBold(true);
        label->setFont(formFont);
        if (row.pixelSize.isValid()) label->setProperty(shell::kFontPixelSizeProperty, row.pixelSize);
        if (row.styleHint.isValid()) label->setProperty(shell::kFontStyleHintProperty, row.styleHint);

        shell::applyFormFonts(&panel);

        const QFont font = label->font();
        EXPECT_EQ(font.pixelSize(), row.expectedPixelSize < 0 ? 13 : row.expectedPixelSize);
        EXPECT_EQ(font.styleHint(), row.expectedHint);
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));  // the panel's
    }
}

TEST(RadioGroupProperties, ItemsAndColumnsLayTheButtonsOutInAnyOrder) {
    // A form may give the columns before or after the items; the grid comes out the same.
    for (bool columnsFirst : {false, true}) {
        SCOPED_TRACE(columnsFirst ? "columns first" : "items first");
        shell::RadioGroup group;
        const QStringList items{"Delayed", "Real Time", "Off"};
        if (columnsFirst) group.setProperty("columns", 2);
        group.setProperty("items", items);
        if (!columnsFirst) group.setProperty("columns", 2);
        ASSERT_EQ(group.items(), items);
        ASSERT_EQ(group.columns(), 2);

        auto* grid = qobject_cast<QGridLayout*>(group.layout());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->columnCount(), 2);
        const QPoint cells[] = {{0, 0}, {0, 1}, {1, 0}};
        for (int i = 0; i < items.size(); ++i) {
            QRadioButton* radio = group.button(i);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ(radio->text(), items.at(i));
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(radio), &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ(QPoint(row, column), cells[i]) << items.at(i).toStdString();
        }
        EXPECT_EQ(group.findChildren<QRadioButton*>().size(), items.size());
    }
}

TEST(RadioGroupProperties, NewItemsClearTheChoiceAndSaySo) {
    shell::RadioGroup group;
    group.setItems({"Input", "PlayOut"});
    group.setProperty("itemIndex", 1);
    ASSERT_EQ(group.itemIndex(), 1);
    QSignalSpy changed(&group, &shell::RadioGroup::itemIndexChanged);

    group.setItems({"Input", "PlayOut", "Both"});

    EXPECT_EQ(group.itemIndex(), -1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), -1);
    // The new buttons answer as the old ones did.
    group.button(2)->click();
    EXPECT_EQ(group.itemIndex(), 2);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 2);
}
