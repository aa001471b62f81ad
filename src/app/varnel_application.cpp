/*
 * Routes each event the toolkit delivers through runGuarded: an exception from a handler is
 * caught, shown in a critical box over the active window, and the event reports false while the
 * program goes on.
 */
#include "app/varnel_application.h"

#include <exception>

#include "shell/dialogs.h"

namespace app {

VarnelApplication::VarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Varnel");
    setOrganizationName("Pelmora");
}

bool VarnelApplication::notify(QObject* receiver, QEvent* event) {
    return runGuarded([&] { return QApplication::notify(receiver, event); });
}

bool VarnelApplication::runGuarded(const std::function<bool()>& handler) {
    try {
        return handler();
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    } catch (...) {
        showError(QStringLiteral("An unexpected error stopped the last action."));
    }
    // Reached only after a catch, so both catch paths give false.
    return false;
}

void VarnelApplication::showError(const QString& text) {
    shell::Dialogs::instance().message(activeWindow(), applicationDisplayName(), text, QMessageBox::Critical,
                                       QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace app
