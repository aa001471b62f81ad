/*
 * Keeps one copy of the program per user through a named local socket. The constructor picks the
 * name, a later copy probes it with runningCopyExists() and sends "raise" through
 * raiseRunningCopy(), and the first copy's listen() accepts those connections and brings its main
 * window forward. The name lies in the user's runtime folder when XDG_RUNTIME_DIR names an
 * existing directory, else it is the key joined to the user name.
 */
#include "app/single_instance.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace app {

namespace {
constexpr char kRaiseRequest[] = "raise\n";
constexpr int kConnectTimeoutMs = 1000;

// Falls back to LOGNAME, then to the fixed word "user" when neither is set.
QString userName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return user.isEmpty() ? QStringLiteral("user") : user;
}
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    // The user's runtime folder is private to the user and the session; without one, a name in
    // the shared temporary folder that carries the user's name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    name_ = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime + QLatin1Char('/') + key
                                                             : key + QLatin1Char('-') + userName();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::runningCopyExists() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    // The probe connection is dropped at once without sending anything, so the listening copy does
    // not raise its window for it.
    socket.abort();
    return connected;
}

bool SingleInstance::raiseRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::listen(QWidget* mainWindow) {
    if (server_ == nullptr) {
        server_ = new QLocalServer(this);
        // UserAccessOption restricts the socket file to the current user.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
    }
    if (!server_->listen(name_)) {
        // A socket file left by a copy that died: nobody answers on it, so take it over.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || runningCopyExists()) return false;
        // Only reached when the name is taken yet nothing answered within the timeout.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    QPointer<QWidget> window(mainWindow);
    connect(server_, &QLocalServer::newConnection, this, [this, window] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, window] {
                // Only the prefix is checked, so the trailing newline and any further bytes are
                // ignored.
                if (!socket->readAll().startsWith("raise")) return;
                // The QPointer is null once the window is destroyed; the message and the signal
                // still follow.
                if (window) restoreAndRaise(window);
                std::fputs("Brought to the front by a later start of the program.\n", stderr);
                emit raiseRequested();
            });
        }
    });
    return true;
}

void restoreAndRaise(QWidget* window) {
    if (window->isMinimized() || !window->isVisible()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

}  // namespace app
