// The "Audio Remapping" tab on real settings: the boxes and the mode at showing, the audio map text
// that "Save audio map", "Mute all" and "Audio reset" store, and a box that is not a number.

#include "setup/audio_remap_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "shell/radio_group.h"
#include "shell/settings_store.h"

using setup::AudioRemapPage;

// Tests the audio remapping page against the real settings store, starting and ending each test
// with the sixteen per-box keys and the map and mode keys removed, so every case begins from the
// page's defaults. The boxes show one-based channel numbers, while the saved map text holds each
// box value minus one, which makes a box of 0 come out as -1. Each test drives save, mute-all or
// reset, then checks both the widgets and the stored texts, and reloads with loadAudioMap to see
// what a later showing would display. The PrintTo overload makes gtest print failing QString
// values as quoted text.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Removes every key the page can write, so nothing from one test or case leaks into the next; sync
// flushes the removals before the page reads the store again.
void forgetRemapSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    for (int k = 1; k <= 16; ++k) store.remove(QStringLiteral("AudioMap%1").arg(k));
    store.remove("AudioMap");
    store.remove("AudioRemapMode");
    store.sync();
}

// Reads through the shell's settings accessor with "<absent>" as the fallback, which lets a test
// tell a key that was never written from one that holds an empty text.
QString setting(const QString& name) { return shell::acessaRegistro("ler", name, "<absent>"); }

// Identity maps box k to index k-1, so box 1 gives 0 and box 16 gives 15; muted stores -1 in all
// sixteen places.
const char kIdentity[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
const char kMuted[] = "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1";

class AudioRemapTab : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing first and then loading makes the page show its defaults before each test, as a
        // fresh showing would.
        forgetRemapSettings();
        page.loadAudioMap();
    }
    void TearDown() override { forgetRemapSettings(); }

    AudioRemapPage page;
};

}  // namespace

TEST_F(AudioRemapTab, DefaultStateShowsEachChannelItsOwnNumber) {
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(page.EdCH(k)->text(), QString::number(k)) << k;
    EXPECT_EQ(page.RGAudioRemap()->itemIndex(), 0);
    EXPECT_EQ(page.RGAudioRemap()->items(), (QStringList{"Disabled", "Enabled"}));
    EXPECT_EQ(page.EdCH(3)->objectName(), "EdCH3");
    EXPECT_EQ(setting("AudioMap"), "<absent>");  // nothing stored until saved
}

TEST_F(AudioRemapTab, SaveWritesTheBoxesTheMapAndTheMode) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> boxes;  // box and text; the rest stay default
        int mode;
        const char* map;
    };
    // Trace of the last case: box 4 "0" gives 0-1 = -1, box 5 "20" gives 19 with no upper bound
    // applied, and box 6 "007" parses to 7 and gives 6. Untouched boxes keep their default k and
    // give k-1.
    const Case cases[] = {
        {"identity", {}, 0, kIdentity},
        {"channels 1 and 2 exchanged", {{1, "2"}, {2, "1"}}, 1, "1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"EdCH3 set to 5", {{3, "5"}}, 0, "0,1,4,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"0 silences, above 16 kept",
         {{4, "0"}, {5, "20"}, {6, "007"}},
         1,
         "0,1,2,-1,19,6,6,7,8,9,10,11,12,13,14,15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing and reloading per case stops the boxes a previous case typed from carrying into
        // this one.
        forgetRemapSettings();
        page.loadAudioMap();
        for (const auto& [box, text] : c.boxes) page.EdCH(box)->setText(text);
        page.RGAudioRemap()->setItemIndex(c.mode);
        page.BtSalvarAudioMap()->click();
        EXPECT_EQ(setting("AudioMap"), c.map);
        EXPECT_EQ(setting("AudioRemapMode"), QString::number(c.mode));
        // Each per-box key holds the box text exactly as typed, not the map's zero-based value.
        for (int k = 1; k <= 16; ++k)
            EXPECT_EQ(setting(QStringLiteral("AudioMap%1").arg(k)), page.EdCH(k)->text()) << k;
        // The next showing shows what was saved.
        page.EdCH(7)->setText("9");
        // Box 7 was changed to "9" without saving, so getting "7" back shows the reload reads the
        // store rather than keeping the widget text.
        page.loadAudioMap();
        EXPECT_EQ(page.EdCH(7)->text(), "7");
        EXPECT_EQ(page.RGAudioRemap()->itemIndex(), c.mode);
    }
}

TEST_F(AudioRemapTab, MuteAllAndResetStoreTheirMaps) {
    page.RGAudioRemap()->setItemIndex(1);
    page.BtMuteAll()->click();
    EXPECT_EQ(setting("AudioMap"), kMuted);
    EXPECT_EQ(setting("AudioRemapMode"), "1");  // the mode chosen at that moment
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(page.EdCH(k)->text(), "0");
        EXPECT_EQ(setting(QStringLiteral("AudioMap%1").arg(k)), "0");
    }

    // Reset writes the identity map, forces the mode to 0 and puts each box back to its own
    // number, whatever mute-all left there.
    page.BtAudioReset()->click();
    EXPECT_EQ(setting("AudioMap"), kIdentity);
    EXPECT_EQ(setting("AudioRemapMode"), "0");
    EXPECT_EQ(page.RGAudioRemap()->itemIndex(), 0);
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(page.EdCH(k)->text(), QString::number(k));
}

TEST_F(AudioRemapTab, ClearedBoxStopsTheSaveBeforeTheMap) {
    page.BtSalvarAudioMap()->click();
    ASSERT_EQ(setting("AudioMap"), kIdentity);
    page.EdCH(9)->clear();
    page.EdCH(1)->setText("3");
    page.RGAudioRemap()->setItemIndex(1);
    try {
        // Calling the handler directly lets the ConversionError propagate into this try block.
        page.BtSalvarAudioMapClick();
        FAIL() << "an empty box saved";
    } catch (const shell::ConversionError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), "'' is not a valid integer value");
    }
    EXPECT_EQ(setting("AudioMap9"), "");  // the boxes were written first
    EXPECT_EQ(setting("AudioMap1"), "3");
    EXPECT_EQ(setting("AudioMap"), kIdentity);  // map and mode keep their texts
    EXPECT_EQ(setting("AudioRemapMode"), "0");
    page.loadAudioMap();
    EXPECT_EQ(page.EdCH(9)->text(), "");  // an empty stored text is shown, not the default

    struct Case {
        const char* text;
        bool ok;
    };
    // Boundary trace: 2147483647 is the largest 32-bit signed int and passes, one more overflows
    // and throws, and an empty text throws as well.
    for (const Case& c : {Case{"2147483647", true}, Case{"2147483648", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        // Fifteen valid "1" boxes put the tested text last, so the parse has to reach the final
        // entry.
        QStringList boxes(16, "1");
        boxes[15] = c.text;
        if (c.ok)
            EXPECT_NO_THROW(AudioRemapPage::audioMapText(boxes));
        else
            EXPECT_THROW(AudioRemapPage::audioMapText(boxes), shell::ConversionError);
    }
}

TEST_F(AudioRemapTab, BoxesTakeDigitsOnly) {
    QLineEdit* box = page.EdCH(2);
    box->clear();
    // The box's input rule drops the minus sign, the letter and the comma, which leaves only the
    // digits "12".
    QTest::keyClicks(box, "-a1,2");
    EXPECT_EQ(box->text(), "12");
}
