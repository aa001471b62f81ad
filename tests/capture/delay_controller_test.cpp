// The time-delay buffer's controls of "Rec Settings": the switch and the buffer file's place, the
// delay tick with its rounding and readings, the shuttle bar whose range follows the buffer while the
// operator's delay point holds, the preview choice and the quality. Most cases run against a live
// source double that records what it is sent and answers what the test sets; one runs the real one.

#include "capture/delay_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/desk.h"
#include "capture/rec_settings_group.h"
#include "engine/sources/live_source.h"
#include "shell/radio_group.h"
#include "shell/settings_store.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/small_disk.h"
#include "support/test_desk.h"
#include "support/wait.h"

namespace {

using capture::kDropWarningQuietMs;
using testing_support::waitUntil;

// Keeps what it is sent, in order, and answers with what was last set (the readings included).
class IngestDouble : public engine::Object {
public:
    void start(engine::Object*) override {}
    void close() override {}
    int state() const override { return engine::kStateRunning; }

    std::vector<std::pair<QString, QString>> sent;
    // Values sent since the last call, of the delay properties only.
    std::vector<std::pair<QString, QString>> take() { return std::exchange(sent, {}); }

protected:
    bool propertyChanged(const QString& name, const QString& value) override {
        if (!reading_) sent.emplace_back(name, value);
        return true;
    }

public:
    // Sets a reading the engine would compute, without counting it as sent.
    void answer(const char* name, const QString& value) {
        reading_ = true;
        setProperty(name, value);
        reading_ = false;
    }

private:
    bool reading_ = false;
};

using Sent = std::vector<std::pair<QString, QString>>;

struct Rig {
    explicit Rig(engine::Object& ingest) : controller(desk, ingest, &group, &TimerDelay) {
        TimerDelay.setInterval(500);
        desk.setPastaStorage(storage.path());
        desk.setPastaPrograma(QDir(programa.path()).path() + '/');
    }
    QCheckBox* box() { return group.CheckBoxDelay(); }
    QSlider* bar() { return group.trackBarSeek(); }
    QString text(QLabel* label) { return label->text(); }

    QTemporaryDir storage;
    QTemporaryDir programa;
    app::Desk desk;
    capture::RecSettingsGroup group;
    QTimer TimerDelay;
    capture::DelayController controller;
};

QString longTime(const QTime& time) { return QLocale::system().toString(time, QLocale::LongFormat); }

TEST(DelayController, SwitchOnSendsTheBufferAndStartsTheTick) {
    IngestDouble ingest;
    Rig rig(ingest);
    rig.box()->setChecked(true);
    const QString path = rig.storage.path() + "/TimeDelay/live.sbe";
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.enabled", "true"},
                                   {"object::mdelay.live_preview", "false"},
                                   {"object::mdelay.buffer_path", path},
                                   {"object::mdelay.buffer_size_mem", "100M"}}));
    EXPECT_TRUE(rig.TimerDelay.isActive());
    EXPECT_TRUE(rig.bar()->isEnabled());
    EXPECT_EQ(rig.bar()->value(), 0) << "a buffer just switched on starts at real time";
    EXPECT_EQ(rig.text(rig.group.LblStartDelay()), longTime(rig.controller.inicioDelay()));
    EXPECT_FALSE(QDir(rig.storage.path() + "/TimeDelay").exists()) << "the program makes no folder";

    // Off: the tick stops, two readings go back to zero, the buffered length and the bar stay.
    ingest.answer(engine::kPropDelayAvailable, "42");
    rig.controller.TimerDelayTimer();
    rig.bar()->setValue(-7);
    ingest.take();
    rig.box()->setChecked(false);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.enabled", "false"}}));
    EXPECT_FALSE(rig.TimerDelay.isActive());
    EXPECT_EQ(rig.text(rig.group.LblStartDelay()), "00:00:00");
    EXPECT_EQ(rig.text(rig.group.LbLDelayAtual()), "00:00:00");
    EXPECT_EQ(rig.text(rig.group.TempoAtualRec()), "00:00:42") << "unticking keeps \"Delay Buffer\"";
    EXPECT_EQ(rig.bar()->minimum(), -42);
    EXPECT_EQ(rig.bar()->value(), -7);
}

TEST(DelayController, BufferFileIsInTheStorageFolderOrElseTheProgramFolder) {
    QTemporaryDir storage;
    const QString missing = storage.filePath("gone");
    struct Case {
        const char* name;
        QString pastaStorage;
        QString expected;
    } cases[] = {
        {"storage folder", storage.path(), storage.path() + "/TimeDelay/live.sbe"},
        {"storage folder missing: doubled separator", missing, "/opt/varnel/bin//TimeDelay/live.sbe"},
        {"no storage folder set", QString(), "/opt/varnel/bin//TimeDelay/live.sbe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture::delayBufferPath(c.pastaStorage, "/opt/varnel/bin/"), c.expected) << c.name;

    // The switch sends that path.
    IngestDouble ingest;
    Rig rig(ingest);
    rig.desk.setPastaStorage(missing);
    rig.box()->setChecked(true);
    EXPECT_EQ(ingest.property(engine::kPropDelayBufferPath),
              QDir(rig.programa.path()).path() + "//TimeDelay/live.sbe");
}

TEST(DelayController, TickRoundsHalvesToEvenAndShowsTheBufferedLength) {
    struct Case {
        const char* available;
        int a;
        const char* shown;
    } cases[] = {{"2.5", 2, "00:00:02"},      {"3.5", 4, "00:00:04"}, {"600", 600, "00:10:00"},
                 {"2,5", 2, "00:00:02"},      {"abc", 0, "00:00:00"}, {"", 0, "00:00:00"},
                 {"3599.6", 3600, "01:00:00"}};
    IngestDouble ingest;
    Rig rig(ingest);
    rig.box()->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(capture::delayBufferSeconds(c.available), c.a);
        ingest.answer(engine::kPropDelayAvailable, c.available);
        rig.controller.TimerDelayTimer();
        EXPECT_EQ(rig.bar()->minimum(), -c.a);
        EXPECT_EQ(rig.bar()->maximum(), 1000);
        EXPECT_EQ(rig.text(rig.group.TempoAtualRec()), c.shown);
    }
}

// The operator's point holds while the left end follows the buffer; a point that falls off the left
// end is raised to it, and that change is sent like the operator's own.
TEST(DelayController, BarMinimumFollowsTheBufferWhileTheOperatorsPointHolds) {
    IngestDouble ingest;
    Rig rig(ingest);
    rig.box()->setChecked(true);
    ingest.answer(engine::kPropDelayAvailable, "10");
    rig.controller.TimerDelayTimer();
    ingest.take();

    rig.bar()->setValue(-5);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.time", "5"}}));
    for (const char* more : {"11", "12.4", "30"}) {
        ingest.answer(engine::kPropDelayAvailable, more);
        rig.controller.TimerDelayTimer();
        EXPECT_EQ(rig.bar()->value(), -5) << more;
    }
    EXPECT_EQ(rig.bar()->minimum(), -30);
    EXPECT_TRUE(ingest.take().empty()) << "the tick sends nothing while the point holds";

    ingest.answer(engine::kPropDelayAvailable, "3");  // a disk that filled: the buffer got shorter
    rig.controller.TimerDelayTimer();
    EXPECT_EQ(rig.bar()->value(), -3);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.time", "3"}}));

    // Right of zero is a negative delay text, sent as it stands.
    rig.bar()->setValue(20);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.time", "-20"}}));
}

TEST(DelayController, DelayPositionIsTheTimeOfDayOfTheDelayReadBack) {
    IngestDouble ingest;
    Rig rig(ingest);
    rig.box()->setChecked(true);
    struct Case {
        const char* time;
        int seconds;
    } cases[] = {{"300", 300}, {"0", 0}, {"not a number", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ingest.answer(engine::kPropDelayTime, c.time);
        const QTime before = QTime::currentTime();
        rig.controller.TimerDelayTimer();
        const QTime after = QTime::currentTime();
        const QString shown = rig.text(rig.group.LbLDelayAtual());
        EXPECT_TRUE(shown == longTime(before.addSecs(-c.seconds)) ||
                    shown == longTime(after.addSecs(-c.seconds)))
            << shown.toStdString();
    }
}

TEST(DelayController, RealTimeChoiceIsSentWhileOffAndAgainAtSwitchOn) {
    IngestDouble ingest;
    Rig rig(ingest);
    EXPECT_EQ(rig.group.RgDelayPreview()->itemIndex(), 0) << "\"Delayed\" at design time";
    rig.group.RgDelayPreview()->setItemIndex(1);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.live_preview", "true"}}));
    rig.box()->setChecked(true);
    const Sent sent = ingest.take();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::pair<QString, QString>{"object::mdelay.live_preview", "true"}));
    rig.group.RgDelayPreview()->setItemIndex(0);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.live_preview", "false"}}));
}

TEST(DelayController, QualityTypedDigitByDigitIsSentAndStoredEachTime) {
    IngestDouble ingest;
    Rig rig(ingest);
    QSpinBox* spin = rig.group.numericDelayQuality();
    EXPECT_EQ(spin->minimum(), 20);
    EXPECT_EQ(spin->maximum(), 100);
    spin->show();
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    ingest.take();
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.quality", "5"}}));
    EXPECT_EQ(shell::acessaRegistro("ler", shell::settings::kDelayQuality, "100"), "5");
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(ingest.take(), (Sent{{"object::mdelay.quality", "50"}}));
    EXPECT_EQ(shell::acessaRegistro("ler", shell::settings::kDelayQuality, "100"), "50");
}

// Pictures let go show once in the status bar, with how many since the last warning and the advice
// to lower the quality, and not again within the quiet time however the count grows; never a dialog.
TEST(DelayController, PicturesLetGoAreToldInTheStatusBarOnceInAWhile) {
    testing_support::ScriptedDialogs dialogs;
    IngestDouble ingest;
    Rig rig(ingest);
    QStringList shown;
    QObject::connect(&rig.desk, &app::Desk::statusTextRequested, [&](const QString& text) { shown << text; });
    rig.box()->setChecked(true);
    struct Step {
        const char* dropped;  // the engine's count at the tick
        int quietMs;
        const char* told;  // the pictures the warning names; none when no warning is due
    } steps[] = {
        {"", kDropWarningQuietMs, nullptr},  // an engine that does not count
        {"0", kDropWarningQuietMs, nullptr},
        {"12", kDropWarningQuietMs, "12"},
        {"40", kDropWarningQuietMs, nullptr},  // within the quiet time
        {"41", kDropWarningQuietMs, nullptr},
        {"41", 0, "29"},     // the quiet time over: all since the last warning
        {"41", 0, nullptr},  // nothing new
        {"3", 0, nullptr},   // the count started afresh
        {"4", 0, "1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dropped);
        rig.controller.setDropWarningQuietMs(step.quietMs);
        ingest.answer(engine::kPropStatDelayDropped, step.dropped);
        shown.clear();
        rig.controller.TimerDelayTimer();
        if (step.told == nullptr) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Pré REC: %1 picture").arg(step.told)))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("\"Quality\"")) << shown[0].toStdString();
    }
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "no message box";

    // Switched off and on again with the engine's count back at zero: a new count is told at once.
    rig.controller.setDropWarningQuietMs(kDropWarningQuietMs);
    rig.box()->setChecked(false);
    ingest.answer(engine::kPropStatDelayDropped, "0");
    rig.box()->setChecked(true);
    ingest.answer(engine::kPropStatDelayDropped, "7");
    shown.clear();
    rig.controller.TimerDelayTimer();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Pré REC: 7 pictures let go in the last ")) << shown[0].toStdString();
}

TEST(DelayController, DroppedPicturesTextNamesTheCountAndTheInterval) {
    struct Case {
        qint64 pictures, seconds;
        const char* text;
    } cases[] = {
        {1, 1,
         "Pré REC: 1 picture let go in the last 1 s, the buffer could not keep up; a lower \"Quality\" "
         "lightens its work."},
        {450, 30,
         "Pré REC: 450 pictures let go in the last 30 s, the buffer could not keep up; a lower "
         "\"Quality\" lightens its work."},
    };
    for (const Case& c : cases) EXPECT_EQ(capture::droppedPicturesText(c.pictures, c.seconds), c.text);
}

// The real live source: the tick shows what the buffer holds, and the file is the engine's, at the
// path the switch gave and gone when the box is unticked.
TEST(DelayController, RealBufferFillsAndGoesWithTheSwitch) {
    testing_support::TestDesk test;
    engine::LiveSource& source = test.desk.liveSource();
    source.start();
    QTemporaryDir storage;
    test.desk.setPastaStorage(storage.path());
    test.desk.setPastaPrograma(storage.path() + "/program/");
    capture::RecSettingsGroup group;
    QTimer timer;
    timer.setInterval(500);
    capture::DelayController controller(test.desk, source, &group, &timer);

    group.CheckBoxDelay()->setChecked(true);
    const QString path = storage.path() + "/TimeDelay/live.sbe";
    ASSERT_TRUE(waitUntil([&] { return group.trackBarSeek()->minimum() <= -2; }, 20000));
    EXPECT_GE(group.TempoAtualRec()->text(), QString("00:00:02"));
    EXPECT_TRUE(QFile::exists(path));
    group.trackBarSeek()->setValue(-1);
    EXPECT_EQ(source.property(engine::kPropDelayTime), "1");

    group.CheckBoxDelay()->setChecked(false);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(timer.isActive());
}

// "Pré REC" on a folder the buffer cannot use, on the real live source: one warning box per switch-on,
// naming the buffer's folder and the reason, while the buffer goes on in memory; none on a sound folder.
TEST(DelayController, AnUnusableBufferFolderIsToldOnce) {
    testing_support::ScriptedDialogs dialogs;
    testing_support::TestDesk test;
    engine::LiveSource& source = test.desk.liveSource();
    source.start();
    QTemporaryDir root;
    test.desk.setPastaPrograma(root.filePath("program") + '/');
    capture::RecSettingsGroup group;
    QTimer timer;
    timer.setInterval(500);
    capture::DelayController controller(test.desk, source, &group, &timer);

    // The small disks are mounted for the test's length; a machine that cannot mount skips those cases.
    testing_support::SmallDisk fullDisk(root.filePath("full"), 16);
    testing_support::SmallDisk readOnlyDisk(root.filePath("readonly"), 4);
    if (readOnlyDisk.mounted())
        testing_support::runTool("mount", {"-o", "remount,ro", root.filePath("readonly")}, 10000);
    struct Case {
        const char* name;
        QString storage;
        std::function<bool()> prepare;  // false: this machine cannot set the case up
        const char* reason;             // in the warning; none when no warning is due
    } cases[] = {
        {"a sound folder", root.filePath("sound"), [&] { return QDir().mkpath(root.filePath("sound")); },
         nullptr},
        {"a file where the folder should be", root.filePath("file"),
         [&] {
             QDir().mkpath(root.filePath("file"));
             QFile blocker(root.filePath("file/TimeDelay"));
             return blocker.open(QIODevice::WriteOnly) && blocker.write("x") == 1;
         },
         "há um arquivo com esse nome no caminho da pasta"},
        {"a read-only disk", root.filePath("readonly"), [&] { return readOnlyDisk.mounted(); },
         "o disco é somente leitura"},
        {"a disk nearly full", root.filePath("full"),
         [&] { return fullDisk.mounted() && fullDisk.leaveFree(1024 * 1024); }, "está quase cheio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.prepare()) {
            std::printf("skipped: %s (this machine cannot set it up)\n", c.name);
            continue;
        }
        test.desk.setPastaStorage(c.storage);
        dialogs.clear();
        group.trackBarSeek()->setMinimum(0);  // the bar keeps the last case's range
        group.CheckBoxDelay()->setChecked(true);
        // A few ticks with something buffered: the buffer goes on in memory whatever its file does.
        ASSERT_TRUE(waitUntil([&] { return group.trackBarSeek()->minimum() <= -2; }, 20000));
        if (c.reason == nullptr) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages()[0].text.toStdString();
        } else {
            ASSERT_EQ(dialogs.messages().size(), 1) << "told once";
            const auto& told = dialogs.messages()[0];
            EXPECT_EQ(told.icon, QMessageBox::Warning);
            EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(c.storage + "/TimeDelay")))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QString::fromUtf8(c.reason))) << told.text.toStdString();
            EXPECT_TRUE(told.text.startsWith(QString::fromUtf8("Pré REC: "))) << told.text.toStdString();
        }
        group.CheckBoxDelay()->setChecked(false);
    }
}

// Buffer files a killed program left are removed when the program starts and when the storage folder
// changes, in the program folder and in the storage folder; whatever else those folders hold stays, and
// so does a buffer file a running live source holds (this program's or another copy's on a shared
// folder).
TEST(DelayController, LeftBufferFilesAreRemovedAtStartAndNothingElse) {
    testing_support::TestDesk test;
    QTemporaryDir root;
    const QString program = root.filePath("program") + '/';
    const QString storage = root.filePath("storage");
    const QString shared = root.filePath("shared");
    const auto leave = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096;
    };
    for (const QString& path : {program + "TimeDelay/live.sbe", storage + "/TimeDelay/live.sbe",
                                storage + "/TimeDelay/notes.txt", storage + "/live.sbe"})
        ASSERT_TRUE(leave(path)) << path.toStdString();
    // A folder of that name is nothing a buffer left.
    ASSERT_TRUE(QDir().mkpath(shared + "/TimeDelay/live.sbe"));
    test.desk.setPastaPrograma(program);
    test.desk.setPastaStorage(storage);

    capture::RecSettingsGroup group;
    QTimer timer;
    capture::DelayController controller(test.desk, test.desk.liveSource(), &group, &timer);
    EXPECT_FALSE(QFile::exists(program + "TimeDelay/live.sbe"));
    EXPECT_FALSE(QFile::exists(storage + "/TimeDelay/live.sbe"));
    EXPECT_TRUE(QFile::exists(storage + "/TimeDelay/notes.txt"));
    EXPECT_TRUE(QFile::exists(storage + "/live.sbe"));
    EXPECT_TRUE(QDir(storage + "/TimeDelay").exists());

    // Another live source (as another copy of the program would) keeps its buffer in a shared folder.
    QDir(shared + "/TimeDelay").removeRecursively();
    auto other = std::make_unique<engine::LiveSource>();
    other->selectDevice(engine::kDeviceVideo, "Test pattern");
    other->selectDevice(engine::kDeviceAudio, "Test tone");
    other->start();
    other->setProperty(engine::kPropDelayEnabled, "true");
    other->setProperty(engine::kPropDelayBufferPath, shared + "/TimeDelay/live.sbe");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(shared + "/TimeDelay/live.sbe").size() > 0; }, 20000));
    test.desk.setPastaStorage(shared);
    EXPECT_TRUE(QFile::exists(shared + "/TimeDelay/live.sbe")) << "in use: it stays";
    // Switched on here as well, this desk's buffer leaves the other's file alone and says why.
    testing_support::ScriptedDialogs dialogs;
    group.CheckBoxDelay()->setChecked(true);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("em uso por outra cópia"))
        << dialogs.messages()[0].text.toStdString();
    group.CheckBoxDelay()->setChecked(false);
    const qint64 before = QFileInfo(shared + "/TimeDelay/live.sbe").size();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(shared + "/TimeDelay/live.sbe").size() > before; }, 20000))
        << "the other buffer goes on writing its file";
    other.reset();
    EXPECT_FALSE(QFile::exists(shared + "/TimeDelay/live.sbe"));
}

}  // namespace
