#pragma once
// The application object. Its one addition to QApplication: an exception that escapes an
// event handler is shown to the operator in a message box and the program goes on, as the
// toolkit's default error box would.

#include <QApplication>
#include <functional>

namespace app {

class VarnelApplication : public QApplication {
    Q_OBJECT
public:
    VarnelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `handler`; an exception escaping it is shown in the error box and gives false.
    static bool runGuarded(const std::function<bool()>& handler);
    // Shows `text` in the program's error box (through the dialogs service).
    static void showError(const QString& text);
};

}  // namespace app
