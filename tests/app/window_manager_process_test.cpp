// The program on a virtual X display with a window manager (openbox), as it runs on a desk: its
// main window keeps its frame on the screen and its title as the program writes it.

#include <gtest/gtest.h>
#include <signal.h>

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
        // Openbox runs its start command once it has set itself up; a manager stopped before that
        // would never take the windows mapped meanwhile.
        const QString started = root.filePath("openbox-started");
        openbox.start("openbox", {"--sm-disable", "--startup", QString("touch %1").arg(started)});
        ASSERT_TRUE(testing_support::waitUntil(
            [&] {
                return QFile::exists(started) &&
                       run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).contains("window id");
            },
            30000))
            << "openbox did not start";
    }

    void TearDown() override {
        // A window manager stopped by a check that failed first ends like a running one.
        if (openbox.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(openbox.processId()), SIGCONT);
        for (QProcess* process : {&varnel, &openbox, &xvfb}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) process->kill();
            process->waitForFinished(2000);
        }
    }

    // The program started with its own data folder; false when it did not start.
    bool startProgram() {
        QProcessEnvironment programEnv = env;
        programEnv.insert("VARNEL_DIALOG_LOG", root.filePath("dialogs.log"));
        varnel.setProcessEnvironment(programEnv);
        varnel.start(root.filePath("bin/varnel"), {});
        return varnel.waitForStarted();
    }

    // The id of the program's main window, found by its exact title (mapped or not yet); empty
    // when there is none within the deadline.
    QString mainWindowId(const char* mapState) {
        const QString title = QString::fromUtf8(kTitle);
        QString info;
        if (!testing_support::waitUntil(
                [&] {
                    info = run("xwininfo", {"-name", title}, env);
                    return info.contains(QLatin1String(mapState));
                },
                30000))
            return {};
        return QRegularExpression("Window id: (0x[0-9a-f]+)").match(info).captured(1);
    }

    // Once the first show has attached the menu, the frame lies on the screen and the window fills it.
    void expectFramedOnTheScreen(const QString& windowId) {
        int left = 0, top = 0, width = 0, height = 0, frameLeft = 0, frameRight = 0, frameTop = 0,
            frameBottom = 0;
        const bool placed = testing_support::waitUntil(
            [&] {
                const QString info = run("xwininfo", {"-id", windowId}, env);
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
                return frameTop > 0 && top - frameTop >= 0 && left - frameLeft >= 0 &&
                       left + width + frameRight <= kScreenWidth &&
                       top + height + frameBottom <= kScreenHeight &&
                       height + frameTop + frameBottom >= kScreenHeight - 8;
            },
            30000);
        EXPECT_TRUE(placed) << "window " << width << "x" << height << " at " << left << "," << top
                            << ", frame " << frameLeft << "," << frameRight << "," << frameTop << ","
                            << frameBottom;
        EXPECT_GE(top - frameTop, 0) << "the title bar is on the screen";
        EXPECT_GE(left - frameLeft, 0);
        EXPECT_LE(left + width + frameRight, kScreenWidth) << "no larger than the screen";
        EXPECT_LE(top + height + frameBottom, kScreenHeight);
        // The controls are stretched for the screen less this frame: the window the window manager
        // may not make smaller than them fits on the screen with its frame.
        const QString hints = run("xprop", {"-id", windowId, "WM_NORMAL_HINTS"}, env);
        const int minimumWidth = number(hints, "minimum size: (\\d+) by");
        const int minimumHeight = number(hints, "minimum size: \\d+ by (\\d+)");
        ASSERT_GT(minimumWidth, 0) << hints.toStdString();
        EXPECT_LE(minimumWidth + frameLeft + frameRight, kScreenWidth) << hints.toStdString();
        EXPECT_LE(minimumHeight + frameTop + frameBottom, kScreenHeight) << hints.toStdString();
    }

    QTemporaryDir root;
    QProcessEnvironment env;
    QProcess xvfb, openbox, varnel;
};

}  // namespace

TEST_F(WindowManagerProcess, TheMainWindowsFrameIsOnTheScreenAndItsTitleIsExact) {
    ASSERT_TRUE(startProgram());

    // Found by its exact title: nothing is appended to it.
    const QString windowId = mainWindowId("IsViewable");
    ASSERT_FALSE(windowId.isEmpty()) << "no viewable window titled exactly \"" << kTitle << "\"";
    EXPECT_TRUE(run("xprop", {"-id", windowId, "_NET_WM_NAME"}, env)
                    .contains(QString("= \"%1\"\n").arg(QString::fromUtf8(kTitle))));
    expectFramedOnTheScreen(windowId);
}

// A window manager that does not run while the program starts (stopped here for longer than the
// program waits for its answer, as a starved one on a loaded desk) frames the window when it runs
// again; the window then moves and shrinks so that its frame, title bar included, is on the screen.
TEST_F(WindowManagerProcess, AWindowManagerThatAnswersLateStillGetsTheFrameOnTheScreen) {
    const auto openboxPid = static_cast<pid_t>(openbox.processId());
    ASSERT_EQ(::kill(openboxPid, SIGSTOP), 0);
    ASSERT_TRUE(startProgram());
    // The title is set once the program stopped waiting for the frame, before its first show; the
    // window is not mapped while no window manager runs.
    ASSERT_FALSE(mainWindowId("IsUnMapped").isEmpty())
        << "the program made no window titled \"" << kTitle << "\"";
    ASSERT_EQ(::kill(openboxPid, SIGCONT), 0);
    const QString windowId = mainWindowId("IsViewable");
    ASSERT_FALSE(windowId.isEmpty()) << "the window manager did not show the window";
    expectFramedOnTheScreen(windowId);
}
