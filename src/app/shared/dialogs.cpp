/*
 * Routes every modal dialog of the program through one replaceable Dialogs object. instance()
 * hands out the object given to install(), or else a QtDialogs that opens the real Qt dialogs. The
 * three free helpers build their message boxes through instance(), so a replacement installed
 * before they run receives their calls and no box appears on the screen.
 */
#include "app/shared/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

namespace app {

namespace {
constexpr char kAvisoTitle[] = "VARNEL-2020";
// Not owned: install() only stores the pointer, so the object must outlive every call to
// instance() made while it is installed.
Dialogs* installed = nullptr;
}  // namespace

Dialogs& Dialogs::instance() {
    static QtDialogs real;
    return installed != nullptr ? *installed : real;
}

// Passing nullptr goes back to the built-in Qt dialogs.
void Dialogs::install(Dialogs* dialogs) { installed = dialogs; }

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec() returns the clicked button as an int, which is cast back to the enum the callers
    // compare against.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtDialogs::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor QtDialogs::color(QWidget* parent, const QColor& initial, const QString& caption) {
    return QColorDialog::getColor(initial, parent, caption);
}

void mostraAviso(QWidget* parent, const QString& texto) {
    Dialogs::instance().message(parent, QString::fromLatin1(kAvisoTitle), texto, QMessageBox::Warning,
                                QMessageBox::Ok, QMessageBox::Ok);
}

void showMessage(QWidget* parent, const QString& texto) {
    Dialogs::instance().message(parent, QApplication::applicationDisplayName(), texto, QMessageBox::NoIcon,
                                QMessageBox::Ok, QMessageBox::Ok);
}

bool confirm(QWidget* parent, const QString& texto) {
    // No is the default button, and any answer other than Yes, such as closing the box, counts as
    // a refusal.
    return Dialogs::instance().message(parent, QApplication::applicationDisplayName(), texto,
                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace app
