/*
 * Tests acessaRegistro, a QSettings-backed store in which only the exact mode "ler" reads
 * (returning the stored text or the given default) and any other mode writes and returns "OK". It
 * also tests the helpers that turn stored text into indexes and flags. The first test expects no
 * store file to exist yet.
 */
#include "shell/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "support/temp_env.h"

using shell::acessaRegistro;

namespace {

// Writes a raw line into the store file, as an operator editing it by hand would.
void appendRawLine(const QByteArray& line) {
    // Appending to the file directly bypasses QSettings's own quoting, so values can be written in
    // forms that acessaRegistro never writes itself.
    QFile file(testing_support::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(line + "\n");
}

}  // namespace

TEST(SettingsStore, FirstUseCreatesTheStoreEvenByARead) {
    ASSERT_FALSE(QFileInfo::exists(testing_support::settingsFilePath()));
    // Even a read that only returns the default leaves the store file created.
    EXPECT_EQ(acessaRegistro("ler", "database", "fallback"), "fallback");
    EXPECT_TRUE(QFileInfo::exists(testing_support::settingsFilePath()));
}

TEST(SettingsStore, AbsentGivesTheDefaultAndEmptyGivesEmpty) {
    // An empty value is stored as a value, so a later read returns "" and not the default.
    EXPECT_EQ(acessaRegistro("escrever", "storage", ""), "OK");
    EXPECT_EQ(acessaRegistro("ler", "storage", "/default"), "");
    EXPECT_EQ(acessaRegistro("ler", "database", "/default"), "/default");
}

TEST(SettingsStore, WritesReturnOkAndAreSeenByTheNextRead) {
    struct Case {
        const char* mode;
        const char* name;
        const char* value;
    } cases[] = {
        {"escrever", "extensao", "mov"},
        {"escreve", "database", "/data/ferrow.mdb"},
        {"LER", "tipo_padrao", "NOTICIA"},  // not exactly "ler": a write
        {"Ler", "cliente_padrao", "PELMORA"},
        {"", "interrogar", "1"},
        {"escrever", "AudioMap", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
        {"escrever", "Parametros_Codec", "format=mp4\nvideo=x264enc; key=a=b"},
        {"escrever", "storage", "/mídia/ação"},
    };
    // Each value is read straight back, including values with a newline, semicolons, '=' signs,
    // commas and non-ASCII letters.
    for (const Case& c : cases) {
        EXPECT_EQ(acessaRegistro(c.mode, c.name, c.value), "OK") << c.mode << " " << c.name;
        EXPECT_EQ(acessaRegistro("ler", c.name, "unset"), QString::fromUtf8(c.value)) << c.name;
    }
}

TEST(SettingsStore, NothingIsCachedBetweenReads) {
    acessaRegistro("escrever", "extensao", "avi");
    // Another writer (another window, or the operator editing the file) changes the value.
    {
        QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
        other.setValue("extensao", "mxf");
    }
    // The read sees the other writer's value, so no earlier value was kept in memory.
    EXPECT_EQ(acessaRegistro("ler", "extensao", "avi"), "mxf");
}

TEST(SettingsStore, AValueThatIsNotTextRaises) {
    acessaRegistro("escrever", "formato", "0");
    // A value in QSettings's @Variant form that does not hold text must raise rather than be
    // turned into a string.
    appendRawLine("delay_quality=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");
    EXPECT_THROW(acessaRegistro("ler", "delay_quality", "100"), shell::SettingsError);
    // A comma list typed by hand without quotes is still text.
    appendRawLine("AudioMap=1,2,3");
    // QSettings parses an unquoted comma list as a list; it still comes back as the text that was
    // typed.
    EXPECT_EQ(acessaRegistro("ler", "AudioMap", ""), "1,2,3");
}

TEST(SettingsStore, AWriteTheStoreRefusesRaises) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The store's folder lies below a plain file, so it can be neither made nor written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("not-a-folder/config"));
    // Reads still fall back to the default, and only the write is refused with SettingsError.
    EXPECT_EQ(acessaRegistro("ler", "storage", "/d"), "/d");
    EXPECT_THROW(acessaRegistro("escrever", "storage", "/x"), shell::SettingsError);
}

TEST(SettingsReadingRules, IndexesFlagsAndSplitChannels) {
    struct IndexCase {
        const char* text;
        int value;
    } indexes[] = {{"", 0}, {"3", 3}, {"-1", -1}, {" 7 ", 7}, {"abc", 0}, {"2.5", 0}, {"12x", 0}};
    // An index is a whole integer once trimmed; anything else, empty text included, gives 0.
    for (const IndexCase& c : indexes) EXPECT_EQ(shell::settingIndex(c.text), c.value) << '"' << c.text << '"';

    struct FlagCase {
        const char* text;
        bool value;
    } flags[] = {{"0", false},   {"1", true},    {"-1", true},     {"2", true},
                 {"true", true}, {"TRUE", true}, {"False", false}, {"0.0", false}};
    // Any number is a flag, true when non-zero, and "true"/"false" are accepted in any case. Other
    // text raises ConversionError.
    for (const FlagCase& c : flags) EXPECT_EQ(shell::settingFlag(c.text), c.value) << c.text;
    for (const char* bad : {"", "yes", "sim", "1a"}) {
        EXPECT_THROW(shell::settingFlag(bad), shell::ConversionError) << '"' << bad << '"';
    }

    struct SplitCase {
        const char* text;
        bool value;
    } splits[] = {{"-1", true}, {"0", false}, {"true", true}, {"false", false}, {"", true}, {"maybe", true}};
    // Only "0" and "false" turn channel splitting off; empty or unknown text leaves it on.
    for (const SplitCase& c : splits) EXPECT_EQ(shell::settingSplitChannels(c.text), c.value) << c.text;
}

TEST(SettingsReadingRules, SplitChannelsRoundTripThroughTheStore) {
    // Written as "-1"/"0", read with the default "true": all three are booleans.
    EXPECT_TRUE(shell::settingSplitChannels(acessaRegistro("ler", "split_channels", "true")));
    acessaRegistro("escrever", "split_channels", "0");
    EXPECT_FALSE(shell::settingSplitChannels(acessaRegistro("ler", "split_channels", "true")));
    acessaRegistro("escrever", "split_channels", "-1");
    EXPECT_TRUE(shell::settingSplitChannels(acessaRegistro("ler", "split_channels", "true")));
}
