// The attribute editor and its grid: the editor each attribute gets, what is written and when, the
// report of a refused value, on attributes of its own and on a real writer codec's.

#include "setup/attribute_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <map>
#include <stdexcept>

#include "engine/consumers/writer_attributes.h"
#include "engine/consumers/writer_config.h"
#include "setup/attribute_grid.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using setup::AttributeGrid;
using setup::TFRmAttributes;
using Kind = AttributeGrid::EditorKind;

// Lets googletest print a QString in a failing assertion as quoted text.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Attributes kept in memory: every write is logged, and an "int" attribute refuses a text that is not
// a whole number, as the engine does.
class FakeAttributes : public engine::Attributes {
public:
    // One attribute. An empty value means none is set, and the grid then shows defaultText instead
    // (see "preset"). Options is the comma list the grid splits into its pick list.
    struct Entry {
        QString name, type, value, defaultText, options, help;
    };
    explicit FakeAttributes(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    int count() const override { return static_cast<int>(entries_.size()); }
    QString nameAt(int index) const override { return entries_.at(static_cast<std::size_t>(index)).name; }
    QString value(const QString& name) const override { return find(name).value; }
    // Any other `what` falls through the switch and gives an empty string.
    QString describe(const QString& name, int what) const override {
        const Entry& e = find(name);
        switch (what) {
            case engine::kAttributeHelp:
                return e.help;
            case engine::kAttributeType:
                return e.type;
            case engine::kAttributeDefault:
                return e.defaultText;
            case engine::kAttributeOptions:
                return e.options;
        }
        return {};
    }
    // The write is logged before the check, so refused texts appear in `writes` too. For an "int"
    // attribute a non-empty text that toInt rejects throws and keeps the old value. Typing "12k4"
    // leaves "12", because "1" and "12" were taken and "12k" and "12k4" were refused. An empty
    // text is always taken, whatever the type.
    void setValue(const QString& name, const QString& value) override {
        Entry& e = find(name);
        writes.push_back(name + "=" + value);
        bool whole = false;
        value.toInt(&whole);
        if (e.type == "int" && !value.isEmpty() && !whole)
            throw std::runtime_error(
                QStringLiteral("%1 takes a whole number, not \"%2\".").arg(name, value).toStdString());
        e.value = value;
    }

    // Every setValue call in order as "name=value", refused ones included. Tests clear it to count
    // only later writes.
    QStringList writes;

private:
    // The const lookup reuses the non-const one and hands back a const reference.
    const Entry& find(const QString& name) const { return const_cast<FakeAttributes*>(this)->find(name); }
    // Exact, case-sensitive match on the name. An unknown name throws, so value, describe and
    // setValue throw for it too.
    Entry& find(const QString& name) {
        for (Entry& e : entries_)
            if (e.name == name) return e;
        throw std::runtime_error("no such attribute");
    }
    std::vector<Entry> entries_;
};

// Seven rows, one per editor case. "preset" has only a default and blanks in its options.
// "profile" is fixed with a value. "cabac" is a bool with no options. "bitrate" is an int. "tune"
// is an option with nothing to show. "mode" spells its type word with a capital. "label" is free
// text.
std::vector<FakeAttributes::Entry> sampleEntries() {
    return {
        {"preset", "option", "", "fast", "slow, fast,medium", "How hard the encoder works"},
        {"profile", "option_fixed", "main", "", "baseline,main,high", "The profile"},
        {"cabac", "bool", "", "true", "", "Arithmetic coding"},
        {"bitrate", "int", "", "2048", "", "Kilobits per second"},
        {"tune", "option", "", "", "film,animation", "What the picture holds"},
        {"mode", "Option", "cbr", "", "cbr,vbr", "A type word in other letters"},
        {"label", "string", "", "", "", "Free text"},
    };
}

class AttributeEditor : public ::testing::Test {
protected:
    // UpdateList reads WriterProps, so props must be set first. The form is shown and exposed so
    // that in-place editors become visible for openEditor.
    void SetUp() override {
        props = std::make_shared<FakeAttributes>(sampleEntries());
        form.WriterProps = props;
        form.UpdateList();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    AttributeGrid* grid() { return form.propsEditorList(); }
    int row(const char* name) { return grid()->rowOf(name); }

    // Opens the in-place editor of a value cell, as a double-click does.
    QWidget* openEditor(const char* name) {
        const int r = row(name);
        grid()->setCurrentCell(r, 1);
        grid()->editItem(grid()->item(r, 1));
        QWidget* editor = nullptr;
        // A combo box is looked for before a line edit. If none is visible within two seconds,
        // null is returned and callers assert on it.
        testing_support::waitUntil(
            [&] {
                editor = grid()->viewport()->findChild<QComboBox*>();
                if (editor == nullptr) editor = grid()->viewport()->findChild<QLineEdit*>();
                return editor != nullptr && editor->isVisible();
            },
            2000);
        return editor;
    }
    // Ends the edit as Enter does; the grid reports a refusal after the editor is gone.
    void endEdit(QWidget* editor) {
        QTest::keyClick(editor, Qt::Key_Return);
        // A second pass runs whatever the first one posted, so the refusal report that follows the
        // editor's removal gets its chance.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Declared first, it is built before the form and destroyed after it, so it catches every box
    // the form raises.
    testing_support::ScriptedDialogs dialogs;
    std::shared_ptr<FakeAttributes> props;
    TFRmAttributes form;
};

}  // namespace

TEST(AttributeGridRules, EachTypeGetsItsEditor) {
    struct Case {
        const char* what;
        const char* type;
        const char* shown;
        Kind kind;
    };
    // `shown` is what the cell displays, the value or else the default. For the option types an
    // empty `shown` falls back to plain text. A bool gets a pick list regardless.
    const Case cases[] = {
        {"an option with a value picks and types", "option", "fast", Kind::PickOrType},
        {"a fixed option with a value only picks", "option_fixed", "main", Kind::Pick},
        {"an option with nothing to show is plain text", "option", "", Kind::Text},
        {"a fixed option with nothing to show is plain text", "option_fixed", "", Kind::Text},
        {"a bool picks and types even when empty", "bool", "", Kind::PickOrType},
        {"type words are compared letter case included", "Option", "cbr", Kind::Text},
        {"any other word is plain text", "int", "5", Kind::Text},
    };
    // editorFor is static, so these rules are checked without any grid.
    for (const Case& c : cases) EXPECT_EQ(AttributeGrid::editorFor(c.type, c.shown), c.kind) << c.what;
}

TEST(AttributeGridRules, OptionsSplitAtCommasOnly) {
    struct Case {
        const char* what;
        const char* options;
        QStringList entries;
    };
    // No trimming is done: only commas split, double quotes keep a comma inside one entry, and an
    // empty input gives no entries at all.
    const Case cases[] = {
        {"blanks after a comma stay", "slow, fast,medium", {"slow", " fast", "medium"}},
        {"double quotes group a comma", "\"a,b\",c", {"a,b", "c"}},
        {"an empty entry stays", "a,,b", {"a", "", "b"}},
        {"nothing is no entry", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AttributeGrid::splitOptions(c.options), c.entries) << c.what;
}

TEST_F(AttributeEditor, ShowsDefaultsAndWritesNothingUntilAChange) {
    EXPECT_EQ(form.windowTitle(), "Attributes");
    ASSERT_EQ(grid()->rowCount(), 7);
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(grid()->valueAt(row("preset")), "fast");  // empty value: the default
    EXPECT_EQ(grid()->valueAt(row("profile")), "main");
    EXPECT_EQ(grid()->valueAt(row("bitrate")), "2048");
    EXPECT_EQ(grid()->editorKindAt(row("preset")), Kind::PickOrType);
    // The leading blank of " fast" survives into the pick list.
    EXPECT_EQ(grid()->pickListAt(row("preset")), (QStringList{"slow", " fast", "medium"}));
    EXPECT_EQ(grid()->editorKindAt(row("tune")), Kind::Text);
    // A bool gets "true" and "false" although its options text is empty.
    EXPECT_EQ(grid()->pickListAt(row("cabac")), (QStringList{"true", "false"}));

    QWidget* editor = openEditor("preset");
    ASSERT_NE(editor, nullptr);
    // Ending an edit that changed nothing must not call setValue, so the value stays empty and the
    // default stays in force.
    endEdit(editor);
    EXPECT_TRUE(props->writes.isEmpty()) << props->writes.join(' ').toStdString();
    EXPECT_EQ(props->value("preset"), "");
}

TEST_F(AttributeEditor, FixedOptionOnlyPicksAndAPickIsWrittenAtOnce) {
    auto* combo = qobject_cast<QComboBox*>(openEditor("profile"));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "main");
    combo->setCurrentIndex(combo->findText("high"));
    // The pick reaches the attributes as soon as the index changes, before the edit ends.
    EXPECT_EQ(props->writes, QStringList{"profile=high"});
    EXPECT_EQ(props->value("profile"), "high");
    endEdit(combo);
    EXPECT_EQ(grid()->valueAt(row("profile")), "high");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(AttributeEditor, TypedTextGoesThroughEveryKeystrokeAndBlanksOfEntriesStay) {
    auto* combo = qobject_cast<QComboBox*>(openEditor("preset"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable());
    combo->setCurrentIndex(combo->findText(" fast"));
    EXPECT_EQ(props->value("preset"), " fast");
    // Cleared so that only the writes of the typing below are compared. The lineEdit clear itself
    // is the first one, "preset=".
    props->writes.clear();
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "ultra");
    EXPECT_EQ(props->writes,
              (QStringList{"preset=", "preset=u", "preset=ul", "preset=ult", "preset=ultr", "preset=ultra"}));
    endEdit(combo);
    EXPECT_EQ(grid()->valueAt(row("preset")), "ultra");
}

TEST_F(AttributeEditor, BoolOffersTrueAndFalseAndTakesTypedText) {
    auto* combo = qobject_cast<QComboBox*>(openEditor("cabac"));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    // Only the two bool words are offered, yet text that is not in the list, such as "1", is still
    // written.
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findText("false"));
    EXPECT_EQ(props->value("cabac"), "false");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "1");
    EXPECT_EQ(props->value("cabac"), "1");
    endEdit(combo);
}

TEST_F(AttributeEditor, EmptyOptionIsPlainText) {
    QWidget* editor = openEditor("tune");
    ASSERT_NE(editor, nullptr);
    // "tune" has neither a value nor a default, so it gets a plain QLineEdit rather than a combo
    // box.
    EXPECT_EQ(qobject_cast<QComboBox*>(editor), nullptr);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, "grain");
    EXPECT_EQ(props->value("tune"), "grain");
    endEdit(line);
}

TEST_F(AttributeEditor, RefusedValueIsReportedOnceWhenTheEditEnds) {
    auto* line = qobject_cast<QLineEdit*>(openEditor("bitrate"));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Each keystroke is a write: "1" and "12" are taken, the last two are refused.
    QTest::keyClicks(line, "12k4");  // "12k" and "12k4" are refused on the way
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "no box while typing";
    endEdit(line);
    // The report comes after the edit ends, so the test waits for it. The extra event pass then
    // makes sure no second box follows.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dialogs.messages().isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "bitrate takes a whole number, not \"12k4\".");
    EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Critical);
    // The cell and the attributes now disagree. That is the state the one report describes.
    EXPECT_EQ(grid()->valueAt(row("bitrate")), "12k4");  // the cell keeps what was typed
    EXPECT_EQ(props->value("bitrate"), "12");            // the engine the last text it took

    // A refusal on the way that the final text mends is not reported.
    dialogs.clear();
    line = qobject_cast<QLineEdit*>(openEditor("bitrate"));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "9x");
    QTest::keyClick(line, Qt::Key_Backspace);
    endEdit(line);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(props->value("bitrate"), "9");
}

TEST_F(AttributeEditor, SelectingARowShowsItsHelp) {
    // The help follows the current row in either column, and the memo is read-only.
    grid()->setCurrentCell(row("cabac"), 0);
    EXPECT_EQ(form.Memo1()->toPlainText(), "Arithmetic coding");
    EXPECT_TRUE(form.Memo1()->isReadOnly());
    grid()->setCurrentCell(row("bitrate"), 1);
    EXPECT_EQ(form.Memo1()->toPlainText(), "Kilobits per second");
}

// The form is never shown. valueEdited and editEnded are called directly, standing in for the
// editor's typing and its Enter.
TEST(AttributeEditorOnWriter, EditsOfARealCodecReachTheParameterText) {
    testing_support::ScriptedDialogs dialogs;
    engine::WriterConfig config;
    TFRmAttributes form;
    form.setWindowTitle(config.selectedName(engine::kWriterItemVideo));
    form.WriterProps = config.selectedAttributes(engine::kWriterItemVideo);
    form.UpdateList();
    AttributeGrid* grid = form.propsEditorList();
    const int preset = grid->rowOf("speed-preset");
    ASSERT_GE(preset, 0);
    EXPECT_EQ(grid->valueAt(preset), "ultrafast");  // the writer's default, shown
    EXPECT_EQ(grid->editorKindAt(preset), Kind::PickOrType);
    EXPECT_TRUE(grid->pickListAt(preset).contains("veryfast"));

    grid->valueEdited(grid->rowOf("bitrate"), "4000");
    grid->valueEdited(preset, "veryfast");
    // Each edit lands in the writer's parameter text under the "video::" prefix.
    EXPECT_TRUE(config.configText().contains("video::bitrate=4000"));
    EXPECT_TRUE(config.configText().contains("video::speed-preset=veryfast"));

    // "lots" is refused, so the text keeps bitrate=4000. editEnded then raises exactly one box
    // that names the attribute.
    grid->valueEdited(grid->rowOf("bitrate"), "lots");
    grid->editEnded(grid->rowOf("bitrate"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("bitrate")) << dialogs.messages()[0].text.toStdString();
    EXPECT_TRUE(config.configText().contains("video::bitrate=4000"));
}
