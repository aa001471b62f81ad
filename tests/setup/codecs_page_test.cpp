// The "Codecs" tab on a real writer configuration and real settings: the lists it offers, the stored
// positions, the format change with its extension and parameter text, "Split audio", the attribute
// pages and "Salvar".

#include "setup/codecs_page.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <memory>

#include "engine/consumers/writer_attributes.h"
#include "engine/consumers/writer_config.h"
#include "setup/attribute_editor.h"
#include "setup/attribute_grid.h"
#include "shell/settings_store.h"
#include "setup/page_test_helpers.h"

using setup::CodecsPage;

// Tests the codecs page against a real WriterConfig and the real settings store, with the six
// codec keys removed around each test. Construction fills the format, video and audio lists from
// the writer's option names and applies a stored format position to the writer, but leaves the
// format list unselected. Showing the page (tag becomes 1) sets the list positions, the split box,
// the extension and the parameter text from the store without telling the writer. Choices the
// operator activates do reach the writer, which refills the codec lists and rebuilds the parameter
// text from configText. Saving stores the values and emits parametrosCodecChanged, and the
// property buttons open attribute editors through a replaceable modal runner so the tests can
// drive them without blocking.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// These are the keys the page reads or writes. With all of them removed the page falls back to its
// defaults, such as "avi" for the extension and a ticked split box.
constexpr const char* kCodecSettings[] = {"formato",          "video_codec", "audio_codec",
                                          "Parametros_Codec", "extensao",    "split_channels"};

void forgetCodecSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    for (const char* name : kCodecSettings) store.remove(name);
    store.sync();
}

using setup_testing::itemsOf;
using setup_testing::setting;
using setup_testing::store;

// Collects one writer item's option names in order, the reference the page's lists must match
// entry for entry.
QStringList optionsOf(const engine::WriterConfig& config, const char* item) {
    QStringList names;
    for (int i = 0; i < config.optionCount(item); ++i) names << config.optionName(item, i);
    return names;
}

// The operator picks an entry of a list.
void pick(QComboBox* list, const QString& text) {
    // ASSERT_GE returns only from this helper, so the caller goes on after a missing entry while
    // the test is already marked failed.
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user choice, so it is
    // emitted by hand to reproduce what an operator's pick triggers.
    emit list->activated(index);
}

class CodecsTab : public ::testing::Test {
protected:
    void SetUp() override { forgetCodecSettings(); }
    void TearDown() override { forgetCodecSettings(); }

    // The tab as the dialog shows it.
    std::unique_ptr<CodecsPage> shownPage() {
        auto page = std::make_unique<CodecsPage>(config);
        // Showing runs the page's show handling, which reads the stored positions as the dialog's
        // tab would.
        page->show();
        return page;
    }

    // A single writer per test is shared by the page and the assertions, so every check sees the
    // writer state the page left.
    engine::WriterConfig config;
};

}  // namespace

TEST_F(CodecsTab, CreationListsTheWritersFormatsAndTheStoredFormatsCodecs) {
    // Stored before construction to show that creation already applies this position to the
    // writer.
    store("formato", "3");
    CodecsPage page(config);
    const QStringList formats = optionsOf(config, engine::kWriterItemFormat);
    EXPECT_EQ(itemsOf(page.formats()), formats);  // every format is a file format
    EXPECT_TRUE(formats.contains("mxf"));
    EXPECT_TRUE(formats.contains("mov"));
    // The stored position counts among the formats shown, and the writer has that format.
    EXPECT_EQ(config.selectedName(engine::kWriterItemFormat), formats[3]);
    EXPECT_EQ(itemsOf(page.videocodec()), optionsOf(config, engine::kWriterItemVideo));
    EXPECT_EQ(itemsOf(page.audiocodec()), optionsOf(config, engine::kWriterItemAudio));
    EXPECT_EQ(page.videocodec()->currentIndex(), 0);
    EXPECT_EQ(page.audiocodec()->currentIndex(), 0);
    EXPECT_EQ(page.formats()->currentIndex(), -1);  // nothing chosen until the tab shows
    // The drop-down view is kept at least 200 pixels wide.
    EXPECT_GE(page.formats()->view()->minimumWidth(), 200);
    EXPECT_EQ(page.tag(), 0);
}

TEST_F(CodecsTab, StoredPositionBeyondTheListKeepsTheWritersDefault) {
    // "99" lies past the format list, so construction leaves the writer on its default, which is
    // the first listed format.
    store("formato", "99");
    CodecsPage page(config);
    EXPECT_EQ(config.selectedName(engine::kWriterItemFormat), page.formats()->itemText(0));
}

TEST_F(CodecsTab, ShowingReadsTheSettingsWithoutTouchingTheWriter) {
    struct Case {
        const char* what;
        const char* split;  // nullptr: never stored
        bool ticked;
    };
    // Trace of the split key: "-1", "TRUE" and the unparseable "maybe" all tick the box, "0" and
    // "False" untick it, and a key that was never stored ticks it.
    const Case cases[] = {
        {"never stored", nullptr, true}, {"ticked as saved", "-1", true}, {"unticked as saved", "0", false},
        {"true", "TRUE", true},          {"false", "False", false},       {"not a boolean", "maybe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forgetCodecSettings();
        if (c.split != nullptr) store("split_channels", c.split);
        store("formato", "1");
        store("video_codec", "1");
        // Position 7 is past the audio list, so that list ends up with nothing chosen (-1) instead
        // of being clamped.
        store("audio_codec", "7");  // beyond the list
        store("Parametros_Codec", "format=mkv\nvideo=x265enc");
        // A fresh writer per case gives a baseline configText taken before showing, so the
        // comparison catches any change made by the show.
        engine::WriterConfig writer;
        CodecsPage page(writer);
        const QString before = writer.configText();
        page.show();
        EXPECT_EQ(page.tag(), 1);
        EXPECT_EQ(page.ChkSplitAudio()->isChecked(), c.ticked);
        EXPECT_EQ(page.ComboExt()->currentText(), "avi");  // "extensao" never stored
        EXPECT_EQ(page.formats()->currentIndex(), 1);
        EXPECT_EQ(page.videocodec()->currentIndex(), 1);
        EXPECT_EQ(page.audiocodec()->currentIndex(), -1);
        EXPECT_EQ(page.EdParCodec()->toPlainText(), "format=mkv\nvideo=x265enc");
        EXPECT_EQ(writer.configText(), before);  // positions only; the writer is not told
        page.hide();
        EXPECT_EQ(page.tag(), 0);
    }
}

TEST_F(CodecsTab, FormatChangeRefillsTheCodecsAndFollowsWithExtensionAndText) {
    auto page = shownPage();
    // A picked format goes straight to the writer. It refills both codec lists with the first
    // entry chosen, replaces the extension list with that format's extension and rebuilds the
    // parameter text from configText.
    pick(page->formats(), "mov");
    EXPECT_EQ(config.selectedName(engine::kWriterItemFormat), "mov");
    EXPECT_EQ(itemsOf(page->videocodec()), optionsOf(config, engine::kWriterItemVideo));
    EXPECT_TRUE(itemsOf(page->videocodec()).contains("avenc_prores_ks"));
    EXPECT_EQ(page->videocodec()->currentIndex(), 0);
    EXPECT_EQ(itemsOf(page->ComboExt()), QStringList{"mov"});
    EXPECT_EQ(page->ComboExt()->currentText(), "mov");
    const QString text = page->EdParCodec()->toPlainText();
    EXPECT_EQ(text, config.configText());
    EXPECT_TRUE(text.contains("format=mov"));
    EXPECT_TRUE(text.contains("split_channels=true"));  // "Split audio" is ticked

    // Codec picks also reach the writer, and the text is rebuilt, so it names the chosen codec.
    pick(page->videocodec(), "avenc_prores_ks");
    EXPECT_EQ(config.selectedName(engine::kWriterItemVideo), "avenc_prores_ks");
    EXPECT_TRUE(page->EdParCodec()->toPlainText().contains("video=avenc_prores_ks"));
    pick(page->audiocodec(), "pcm24");
    EXPECT_TRUE(page->EdParCodec()->toPlainText().contains("audio=pcm24"));

    // "Split audio" runs the whole format change again: first codecs, text rebuilt.
    page->ChkSplitAudio()->click();
    EXPECT_EQ(page->videocodec()->currentIndex(), 0);
    EXPECT_EQ(config.selectedName(engine::kWriterItemVideo), page->videocodec()->itemText(0));
    EXPECT_TRUE(page->EdParCodec()->toPlainText().contains("split_channels=false"));
    EXPECT_FALSE(page->EdParCodec()->toPlainText().contains("avenc_prores_ks"));
}

// splitWords treats commas and blanks alike as separators. A quoted word keeps its inner blank and
// loses its quotes, and an empty text gives no words.
TEST(CodecsTabWords, ExtensionsSplitAtCommasAndBlanksOutsideQuotes) {
    struct Case {
        const char* what;
        const char* text;
        QStringList words;
    };
    const Case cases[] = {
        {"one", "mov", {"mov"}},
        {"several, the first chosen", "mpg,mpeg,m2v", {"mpg", "mpeg", "m2v"}},
        {"blanks separate too", "ts m2ts", {"ts", "m2ts"}},
        {"quotes keep a blank", "\"my ext\",b", {"my ext", "b"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CodecsPage::splitWords(c.text), c.words) << c.what;
}

TEST_F(CodecsTab, SaveStoresTheSixValuesAndTheDesksCopy) {
    auto page = shownPage();
    pick(page->formats(), "mkv");
    page->ChkSplitAudio()->setChecked(false);
    // Text typed by the operator is saved verbatim and emitted, but it never reaches the writer.
    page->EdParCodec()->setPlainText("format=mkv\n# typed by the operator");
    page->ComboExt()->setEditText("mka");
    // The spy counts the signal that carries the saved parameter text, so one emission per save
    // can be checked.
    QSignalSpy copied(page.get(), &CodecsPage::parametrosCodecChanged);
    page->BtSaveCodec()->click();
    EXPECT_EQ(setting("formato"), QString::number(page->formats()->findText("mkv")));
    EXPECT_EQ(setting("video_codec"), "0");
    EXPECT_EQ(setting("audio_codec"), "0");
    EXPECT_EQ(setting("Parametros_Codec"), "format=mkv\n# typed by the operator");  // stored as typed
    EXPECT_EQ(setting("extensao"), "mka");
    EXPECT_EQ(setting("split_channels"), "0");
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0][0].toString(), "format=mkv\n# typed by the operator");
    // The writer is not told of the typed text.
    EXPECT_FALSE(config.configText().contains("typed"));

    page->ChkSplitAudio()->setChecked(true);
    // With no format chosen the saved position is the list's -1 index, not a clamped value.
    page->formats()->setCurrentIndex(-1);
    page->BtSaveCodec()->click();
    EXPECT_EQ(setting("split_channels"), "-1");
    EXPECT_EQ(setting("formato"), "-1");  // no format chosen

    // Hidden, the tab stores nothing.
    forgetCodecSettings();
    // A hidden page has tag 0, and saving then stores nothing, so the removed key stays absent.
    page->hide();
    page->BtSaveCodec()->click();
    EXPECT_EQ(setting("formato"), "<absent>");
}

TEST_F(CodecsTab, ShowPropsEditsTheSelectedOptionAndRebuildsTheText) {
    auto page = shownPage();
    pick(page->formats(), "mp4");
    struct Case {
        QPushButton* button;
        const char* item;
        const char* attribute;
        const char* value;
        const char* entry;
    };
    // Each case opens one property button's editor and edits one attribute of the selected option.
    // The rebuilt text must then hold the entry: video and audio attributes carry their item
    // prefix, while the format attribute appears bare.
    const Case cases[] = {
        {page->BTVideoCodecProps(), engine::kWriterItemVideo, "bitrate", "3000", "video::bitrate=3000"},
        {page->BtAudioCodecProps(), engine::kWriterItemAudio, "bitrate", "96000", "audio::bitrate=96000"},
        {page->BTFormatProps(), engine::kWriterItemFormat, "split_channels", "false", "split_channels=false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        QString caption;
        // The runner stands in for the modal run, so the edit happens while the editor would be
        // open. Because the page rebuilds its text only after the editor closes, the text still
        // differs from configText inside the runner.
        page->setModalRunner([&](QDialog* dialog) {
            auto* editor = qobject_cast<setup::TFRmAttributes*>(dialog);
            ASSERT_NE(editor, nullptr);
            caption = editor->windowTitle();
            setup::AttributeGrid* grid = editor->propsEditorList();
            const int row = grid->rowOf(c.attribute);
            ASSERT_GE(row, 0);
            grid->valueEdited(row, c.value);
            EXPECT_NE(page->EdParCodec()->toPlainText(), config.configText()) << "text follows at close";
        });
        c.button->click();
        // The editor's caption is the name of the option selected for that item.
        EXPECT_EQ(caption, config.selectedName(c.item));
        EXPECT_TRUE(page->EdParCodec()->toPlainText().contains(c.entry))
            << page->EdParCodec()->toPlainText().toStdString();
    }
}

TEST_F(CodecsTab, AHundredAttributePagesLeaveDescriptorsAndWidgetsAsTheyWere) {
    auto page = shownPage();
    int opened = 0;
    page->setModalRunner([&](QDialog*) { ++opened; });
    // Counts open file descriptors through Linux's /proc/self/fd, so this check relies on procfs.
    const auto descriptors = [] { return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot).size(); };
    page->BTVideoCodecProps()->click();  // first use loads what stays loaded
    // The baseline is taken after the first use, so resources loaded once and kept do not count as
    // leaks.
    const auto before = descriptors();
    const auto children = page->findChildren<QObject*>().size();
    for (int i = 0; i < 100; ++i) page->BTVideoCodecProps()->click();
    // 101 is the first click plus the hundred in the loop, one editor run per click.
    EXPECT_EQ(opened, 101);
    EXPECT_LE(descriptors(), before);
    EXPECT_EQ(page->findChildren<QObject*>().size(), children);  // each editor is freed after it closes
}
