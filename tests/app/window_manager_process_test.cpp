// The program on a virtual X display with a window manager (openbox), as it runs on a desk: its
// main window keeps its frame on the screen and its title as the program writes it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <climits>

#include "support/wait.h"

namespace {

constexpr char kTitle[] = "VARNEL-2020    - release  Vs. 10.0.01.04";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// Output of a short X tool run, empty when it failed.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

int number(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : INT_MIN;
}

class WindowManagerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xwininfo", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (packages xvfb, openbox, x11-utils): not checked";
        }
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("runtime"));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString built = qEnvironmentVariable("VARNEL_TEST_BINARY_DIR") + "/varnel";
        ASSERT_TRUE(QFile::copy(built, root.filePath("bin/varnel")));
        ASSERT_EQ(QProcess::execute(built, {"--create-catalogue", root.filePath("bin/ferrow.mdb")}), 0);

        // A display of this process's own: the server takes a free number itself and writes it
        // once it accepts connections, so test processes started side by side never pick the same.
        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0",
                            QString("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), "-nolisten", "tcp"});
        QByteArray announced;
        ASSERT_TRUE(testing_support::waitUntil(
            [&] {
                announced += xvfb.readAllStandardOutput();
                return announced.contains('\n') || xvfb.state() == QProcess::NotRunning;
            },
            30000));
        bool numbered = false;
        const int display = announced.trimmed().toInt(&numbered);
        ASSERT_TRUE(numbered) << "Xvfb gave no display number: " << xvfb.readAllStandardError().toStdString();
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString(":%1").arg(display));
        env.insert("HOME", root.path());
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        openbox.setProcessEnvironment(env);
        openbox.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(testing_support::waitUntil(
            [&] {
                return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).contains("window id");
            },
            30000))
            << "openbox did not start";
    }

    void TearDown() override {
        for (QProcess* process : {&varnel, &openbox, &xvfb}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) process->kill();
            process->waitForFinished(2000);
        }
    }

    QTemporaryDir root;
    QProcessEnvironment env;
    QProcess xvfb, openbox, varnel;
};

}  // namespace

TEST_F(WindowManagerProcess, TheMainWindowsFrameIsOnTheScreenAndItsTitleIsExact) {
    QProcessEnvironment programEnv = env;
    programEnv.insert("VARNEL_DIALOG_LOG", root.filePath("dialogs.log"));
    varnel.setProcessEnvironment(programEnv);
    varnel.start(root.filePath("bin/varnel"), {});
    ASSERT_TRUE(varnel.waitForStarted());

    // Found by its exact title: nothing is appended to it.
    const QString title = QString::fromUtf8(kTitle);
    QString info;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
            info = run("xwininfo", {"-name", title}, env);
            return info.contains("IsViewable");
        },
        30000))
        << "no viewable window titled exactly \"" << kTitle << "\"";
    const QString windowId = QRegularExpression("Window id: (0x[0-9a-f]+)").match(info).captured(1);
    ASSERT_FALSE(windowId.isEmpty());
    EXPECT_TRUE(
        run("xprop", {"-id", windowId, "_NET_WM_NAME"}, env).contains(QString("= \"%1\"\n").arg(title)));

    // Once the first show has attached the menu, the frame lies on the screen and the window fills it.
    int left = 0, top = 0, width = 0, height = 0, frameLeft = 0, frameRight = 0, frameTop = 0,
        frameBottom = 0;
    const bool placed = testing_support::waitUntil(
        [&] {
            info = run("xwininfo", {"-id", windowId}, env);
            left = number(info, "Absolute upper-left X:\\s+(-?\\d+)");
            top = number(info, "Absolute upper-left Y:\\s+(-?\\d+)");
            width = number(info, "Width:\\s+(\\d+)");
            height = number(info, "Height:\\s+(\\d+)");
            const QString extents = run("xprop", {"-id", windowId, "_NET_FRAME_EXTENTS"}, env);
            const QRegularExpressionMatch m =
                QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(extents);
            if (!m.hasMatch()) return false;
            frameLeft = m.captured(1).toInt();
            frameRight = m.captured(2).toInt();
            frameTop = m.captured(3).toInt();
            frameBottom = m.captured(4).toInt();
            // The menu bar attached at first show may take a few pixels less than measured before.
            return frameTop > 0 && height + frameTop + frameBottom >= kScreenHeight - 8;
        },
        30000);
    EXPECT_TRUE(placed) << "window " << width << "x" << height << " at " << left << "," << top << ", frame "
                        << frameLeft << "," << frameRight << "," << frameTop << "," << frameBottom;
    EXPECT_GE(top - frameTop, 0) << "the title bar is on the screen";
    EXPECT_GE(left - frameLeft, 0);
    EXPECT_LE(left + width + frameRight, kScreenWidth) << "no larger than the screen";
    EXPECT_LE(top + height + frameBottom, kScreenHeight);
}
