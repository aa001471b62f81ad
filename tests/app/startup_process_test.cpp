// The program started as a process, as the operator starts it: a copy of the built program in a
// folder of its own, with a registration script beside it, its questions written to a log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include "app/recording_repair.h"
#include "app/startup.h"
#include "data/connection.h"
#include "engine/media/media_length.h"
#include "engine/media/media_repair.h"
#include "support/cut_recording.h"
#include "support/media_fixtures.h"
#include "support/sql_statements.h"
#include "support/wait.h"

namespace {

class StartupProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("Lib"));
        ASSERT_TRUE(QDir(root.path()).mkpath("runtime"));
        const QString built = qEnvironmentVariable("VARNEL_TEST_BINARY_DIR") + "/varnel";
        ASSERT_TRUE(QFile::copy(built, program()));
        // The registration script notes when it ran instead of installing anything.
        QFile script(root.filePath("Lib/registra.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ndate +%s%3N > \"$(dirname \"$0\")/registered\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    QString program() const { return root.filePath("bin/varnel"); }
    QString settingsFile() const { return root.filePath("config/Pelmora/Varnel-2019.conf"); }

    // An empty catalogue beside the copied program, where the first show looks for it.
    void makeCatalogue() {
        QProcess create;
        create.setProcessEnvironment(environment());
        create.start(program(), {"--create-catalogue", root.filePath("bin/ferrow.mdb")});
        ASSERT_TRUE(create.waitForFinished(30000));
        ASSERT_EQ(create.exitCode(), 0);
    }

    void writeSettings(const QByteArray& lines) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + lines);
    }
    QString dialogLog() const { return root.filePath("dialogs.log"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VARNEL_DIALOG_LOG", dialogLog());
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("HOME", root.path());
        return env;
    }

    // Lines of the dialog log: time in ms, kind, text.
    QList<QStringList> dialogs() const {
        QFile file(dialogLog());
        QList<QStringList> lines;
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) lines << QString::fromUtf8(line).split('\t');
        return lines;
    }

    static QString escaped(QString text) {
        text.replace("\r", "\\r");
        text.replace("\n", "\\n");
        return text;
    }

    QTemporaryDir root;
};

}  // namespace

TEST_F(StartupProcess, MissingEngineStartsTheRegistrationScriptThenTellsTheOperator) {
    QProcess varnel;
    QProcessEnvironment env = environment();
    for (const char* name :
         {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0"})
        env.insert(name, "");
    env.insert("GST_REGISTRY", root.filePath("empty-registry.bin"));
    env.insert("GST_REGISTRY_1_0", root.filePath("empty-registry.bin"));
    varnel.setProcessEnvironment(env);
    varnel.start(program(), {});
    ASSERT_TRUE(varnel.waitForFinished(30000));
    EXPECT_EQ(varnel.exitCode(), 0);

    const auto asked = dialogs();
    ASSERT_EQ(asked.size(), 1) << "only the message, no other window or question";
    EXPECT_EQ(asked[0][2], escaped(QString::fromUtf8(app::kEngineMissingMessage)));
    QFile registered(root.filePath("Lib/registered"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return registered.exists() && registered.size() > 0; }));
    ASSERT_TRUE(registered.open(QIODevice::ReadOnly));
    const qint64 scriptMs = registered.readAll().trimmed().toLongLong();
    // The script was started about a second before the message appeared.
    EXPECT_GE(asked[0][0].toLongLong() - scriptMs, 900);
    EXPECT_FALSE(varnel.readAllStandardError().contains("FrmPrincipal"));
}

TEST_F(StartupProcess, ASecondStartRaisesTheFirstAndEnds) {
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy answers once its main window exists (its first show reports the missing
    // catalogue beside the copied program).
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dialogs().isEmpty(); }, 30000));

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    const auto asked = dialogs();
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked.last()[1], QString("message:%1").arg(int(QMessageBox::Question)));
    EXPECT_EQ(asked.last()[2], QString::fromUtf8(app::kAlreadyRunningMessage));

    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return first.readAllStandardError().contains("Brought to the front"); }, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();  // a close request from outside
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
}

// A damaged file or setting never ends the start: the program says once what it found, uses the
// default, and reaches a window whose menu works ("Sair", chosen as soon as the window is shown,
// ends it with status 0).
TEST_F(StartupProcess, DamagedFilesAndSettingsAreReportedOnceAndTheWindowWorks) {
    struct Case {
        const char* name;
        QByteArray settings;
        QByteArray deviceFile;  // capture_card.xml beside the program, when not empty
        const char* named;      // what the message names
    } cases[] = {
        {"a damaged capture_card.xml", "", "<capture><device video=", "capture_card.xml"},
        {"a flag that is not a boolean", "interrogar=abc\n", "", "interrogar"},
        {"a preview flag that is not a boolean", "PreviewAudioIngest=talvez\n", "", "PreviewAudioIngest"},
        {"a live video format beyond the list", "video_format=9999\n", "", "video_format"},
        {"a live audio format beyond the list", "audio_format=9999\n", "", "audio_format"},
        {"a player video format beyond the list", "video_format_out=9999\n", "", "video_format_out"},
        {"a player audio format beyond the list", "audio_format_out=-3\n", "", "audio_format_out"},
    };
    makeCatalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dialogLog());
        QFile::remove(root.filePath("bin/capture_card.xml"));
        writeSettings(c.settings);
        if (!c.deviceFile.isEmpty()) {
            QFile device(root.filePath("bin/capture_card.xml"));
            ASSERT_TRUE(device.open(QIODevice::WriteOnly));
            device.write(c.deviceFile);
        }
        QProcess varnel;
        QProcessEnvironment env = environment();
        env.insert("VARNEL_QUIT_AFTER_SHOW", "1");
        varnel.setProcessEnvironment(env);
        varnel.start(program(), {});
        const bool ended = varnel.waitForFinished(60000);
        if (!ended) {
            varnel.kill();
            varnel.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the first show never completed";
        EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(varnel.exitCode(), 0);
        const auto asked = dialogs();
        ASSERT_EQ(asked.size(), 1) << "one message";
        EXPECT_TRUE(asked[0][2].contains(c.named)) << asked[0][2].toStdString();
    }
}

// The message of engine objects that cannot be made keeps its accents. The engine here has what
// the probe asks for but no container to record into, so the recording writer cannot be made.
TEST_F(StartupProcess, TheMessageOfObjectsThatCannotBeMadeShowsItsAccents) {
    const QString plugins = root.filePath("plugins");
    ASSERT_TRUE(QDir().mkpath(plugins));
    const QString system = "/usr/lib/x86_64-linux-gnu/gstreamer-1.0/";
    for (const char* name :
         {"coreelements", "app", "videotestsrc", "pango", "audiotestsrc", "videoconvertscale", "audioconvert",
          "audioresample", "deinterlace", "level", "videorate"}) {
        const QString library = system + "libgst" + name + ".so";
        if (!QFile::exists(library)) GTEST_SKIP() << "no " << library.toStdString();
        ASSERT_TRUE(QFile::link(library, plugins + "/libgst" + name + ".so"));
    }
    QProcess varnel;
    QProcessEnvironment env = environment();
    for (const char* name : {"GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0"}) env.insert(name, "");
    for (const char* name : {"GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0"})
        env.insert(name, plugins);
    env.insert("GST_REGISTRY", root.filePath("small-registry.bin"));
    env.insert("GST_REGISTRY_1_0", root.filePath("small-registry.bin"));
    varnel.setProcessEnvironment(env);
    varnel.start(program(), {});
    ASSERT_TRUE(varnel.waitForFinished(60000));
    const auto asked = dialogs();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0][2].startsWith(QString::fromUtf8("Não foi possível criar os objetos do sistema: ")))
        << asked[0][2].toStdString();
}

// Recordings cut by a killed program (SIGKILL mid-recording, AVI and Matroska) are repaired at the
// next start: each gets its length and plays, and nothing of the work is left beside it.
TEST_F(StartupProcess, RecordingsCutByAKilledProgramAreRepairedAtTheNextStart) {
    makeCatalogue();
    const QString storage = root.filePath("Storage");
    ASSERT_TRUE(QDir().mkpath(storage));
    const QStringList files = {storage + "/00000001.avi", storage + "/00000002.mkv"};
    ASSERT_TRUE(testing_support::makeCutRecording(files[0], "avimux"));
    ASSERT_TRUE(testing_support::makeCutRecording(files[1], "matroskamux"));
    {
        data::Connection catalogue;
        catalogue.open(root.filePath("bin/ferrow.mdb"));
        for (int i = 0; i < files.size(); ++i)
            testing_support::execStatement(catalogue,
                                           "insert into clips (CODIGO, TITULO, ARQUIVO) values (?, ?, ?)",
                                           {QString("0000000%1").arg(i + 1), "cut", files[i]});
    }
    const auto lacks = [](const QString& file) {
        return engine::lacksIndexOrLength(QFile::encodeName(file).toStdString());
    };
    for (const QString& file : files) ASSERT_TRUE(lacks(file)) << file.toStdString();

    QProcess varnel;
    varnel.setProcessEnvironment(environment());
    varnel.start(program(), {});
    ASSERT_TRUE(varnel.waitForStarted());
    const bool repaired = testing_support::waitUntil(
        [&] {
            for (const QString& file : files)
                if (lacks(file) || QFile::exists(app::RecordingRepair::workName(file))) return false;
            return true;
        },
        90000);
    varnel.terminate();  // a close request from outside
    ASSERT_TRUE(varnel.waitForFinished(30000));
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    ASSERT_TRUE(repaired);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::optional<double> length = engine::readMediaLength(QFile::encodeName(file).toStdString());
        ASSERT_TRUE(length.has_value());
        EXPECT_GT(*length, 1.0);
        const auto decoded =
            testing_support::runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        EXPECT_TRUE(decoded.finished && decoded.exitCode == 0) << "it plays";
    }
    EXPECT_TRUE(dialogs().isEmpty()) << "no question, no error";
}
