#include "app/startup.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <memory>

#include "app/carbon_style.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/splash_window.h"
#include "app/varnel_application.h"
#include "engine/core/engine.h"
#include "shell/dialogs.h"

namespace app {

namespace {

constexpr int kRegistrationPauseMs = 1000;
constexpr int kSplashPauseMs = 1000;

QString programFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// SIGTERM, SIGINT and SIGHUP are requests from outside to close: a signal handler may only
// write to a socket, whose other end the event loop watches.
int signalSockets[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void watchTerminationSignals(TFrmPrincipal* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) return;
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto got = ::read(signalSockets[1], &byte, 1);
        window->requestExternalClose();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int reportMissingEngine(const engine::ProbeResult& probe) {
    // Started detached and not waited for; a missing script is not reported.
    QProcess::startDetached(QDir(programFolder()).absoluteFilePath(QString::fromLatin1(kRegistrationScript)),
                            {});
    QThread::msleep(kRegistrationPauseMs);
    std::fprintf(stderr, "%s\n", qPrintable(probe.message()));
    shell::Dialogs::instance().message(nullptr, QApplication::applicationDisplayName(),
                                       QString::fromUtf8(kEngineMissingMessage), QMessageBox::NoIcon,
                                       QMessageBox::Ok, QMessageBox::Ok);
    return 0;
}

}  // namespace

int runProgram(int& argc, char** argv) {
    VarnelApplication application(argc, argv);
    std::unique_ptr<shell::LoggingDialogs> unattended;
    if (const QString log = qEnvironmentVariable("VARNEL_DIALOG_LOG"); !log.isEmpty()) {
        unattended = std::make_unique<shell::LoggingDialogs>(log);
        shell::Dialogs::install(unattended.get());
    }

    const engine::ProbeResult probe = engine::probe();
    if (!probe.ok()) return reportMissingEngine(probe);

    SingleInstance instance;
    if (instance.runningCopyExists()) {
        shell::Dialogs::instance().message(nullptr, QApplication::applicationDisplayName(),
                                           QString::fromUtf8(kAlreadyRunningMessage), QMessageBox::Question,
                                           QMessageBox::Ok, QMessageBox::Ok);
        instance.raiseRunningCopy();
        return 0;
    }

    if (!applyCarbonStyle(application)) {
        VarnelApplication::showError(QStringLiteral("The style \"Carbon\" is not available."));
    }
    // The application title: the task bar names the program after its menu entry, "Varnel". Not
    // the toolkit's display name, which would end every window title with " — Varnel".
    application.setDesktopFileName(QStringLiteral("com.pelmora.Varnel"));
    QThread::msleep(kSplashPauseMs);

    TFrmSplash splash(programFolder());
    // On the screen and painted before the main window is built, which holds the event loop.
    splash.showPainted();

    TFrmPrincipal window;
    if (!window.FormCreate()) return 1;
    window.setSplash(&splash);
    window.show();
    instance.listen(&window);
    watchTerminationSignals(&window);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.requestExternalClose(); });
    return application.exec();
}

}  // namespace app
