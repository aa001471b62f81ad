// The program started as a process, as the operator starts it: a copy of the built program in a
// folder of its own, with a registration script beside it, its questions written to a log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include "app/startup.h"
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
