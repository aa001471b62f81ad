#pragma once
// One running copy per user. The first copy opens a local socket named after its main
// window class once that window exists; a later copy that reaches it tells it to come to
// the front and then ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the socket; the user's name is added so copies of other users don't meet.
    explicit SingleInstance(const QString& key = QStringLiteral("TFrmPrincipal"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy is listening (a stale socket left by a copy that died is not one).
    bool runningCopyExists() const;
    // Asks the running copy to restore and raise its main window; true when it was told.
    bool raiseRunningCopy() const;
    // Starts answering later copies: each request restores and raises `mainWindow`.
    bool listen(QWidget* mainWindow);

    QString socketName() const { return name_; }

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;  // owned through QObject parenting
};

// Restores a minimised or hidden window and brings it to the front.
void restoreAndRaise(QWidget* window);

}  // namespace app
