/*
 * Routes every message box and file, folder and colour chooser through one replaceable Dialogs
 * service. Dialogs::instance() returns the service set by install(), or else a function-local
 * QtDialogs that wraps Qt's real dialogs. LoggingDialogs answers without a person: it appends one
 * line per question to a log file and returns the default button or an empty, cancelled result.
 * The free helpers mostraAviso, showMessage and confirm build their boxes through instance(), so
 * whichever service is installed answers them.
 */
#include "shell/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>

namespace shell {

namespace {
// Title of the warning box that mostraAviso shows.
constexpr char kAvisoTitle[] = "VARNEL-2020";
// Not owned here; null means instance() falls back to the real Qt dialogs.
Dialogs* installed = nullptr;
}  // namespace

// The QtDialogs object is built on the first call, even when another service is installed.
Dialogs& Dialogs::instance() {
    static QtDialogs real;
    return installed != nullptr ? *installed : real;
}

// Stores the pointer only, so the caller must install nullptr or another service before destroying
// `dialogs`.
void Dialogs::install(Dialogs* dialogs) { installed = dialogs; }

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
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

QString Dialogs::saveFile(QWidget* parent, const SaveRequest& request) {
    // The base form passes only caption, dir and filter, so defaultExtension and confirmOverwrite
    // are left to the chooser.
    return saveFileName(parent, request.caption, request.dir, qtNameFilters(request.filter).join(";;"));
}

QStringList qtNameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs, so a trailing description with no mask is dropped, and a text with
    // no '|' gives no filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString mask = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(description, mask);
    }
    return filters;
}

QString QtDialogs::saveFile(QWidget* parent, const SaveRequest& request) {
    QFileDialog dialog(parent, request.caption, request.dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(qtNameFilters(request.filter));
    QString extension = request.defaultExtension;
    // ".avi" and "avi" both become "avi", the form setDefaultSuffix takes.
    if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
    dialog.setDefaultSuffix(extension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives an empty text if the accepted dialog selected nothing.
    return dialog.selectedFiles().value(0);
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor QtDialogs::color(QWidget* parent, const QColor& initial, const QString& caption) {
    return QColorDialog::getColor(initial, parent, caption);
}

void LoggingDialogs::log(const QString& kind, const QString& text) {
    QFile file(logPath_);
    // If the log cannot be opened, the question goes unrecorded but still gets its default answer.
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    QString escaped = text;
    // Backslashes are escaped first, so the backslashes added for \r and \n are not doubled.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // Line format: milliseconds since the epoch, a tab, the kind, a tab, then the escaped text.
    file.write((QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('\t') + kind +
                QLatin1Char('\t') + escaped + QLatin1Char('\n'))
                   .toUtf8());
}

QMessageBox::StandardButton LoggingDialogs::message(QWidget*, const QString&, const QString& text,
                                                    QMessageBox::Icon icon, QMessageBox::StandardButtons,
                                                    QMessageBox::StandardButton defaultButton) {
    // The icon is logged as its number, and the default button is returned whatever buttons were
    // offered.
    log(QStringLiteral("message:%1").arg(static_cast<int>(icon)), text);
    return defaultButton;
}

QString LoggingDialogs::openFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    log(QStringLiteral("open"), caption);
    return QString();
}

QString LoggingDialogs::saveFileName(QWidget*, const QString& caption, const QString&, const QString&) {
    log(QStringLiteral("save"), caption);
    return QString();
}

QString LoggingDialogs::existingDirectory(QWidget*, const QString& caption, const QString&) {
    log(QStringLiteral("folder"), caption);
    return QString();
}

QColor LoggingDialogs::color(QWidget*, const QColor&, const QString& caption) {
    log(QStringLiteral("color"), caption);
    // An invalid colour reads as a cancelled chooser.
    return QColor();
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
    // No is the default, so under LoggingDialogs confirm() always returns false.
    return Dialogs::instance().message(parent, QApplication::applicationDisplayName(), texto,
                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace shell
