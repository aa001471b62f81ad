#pragma once
// One service for every message box and file, folder and colour dialog, so that tests can
// answer them from a script instead of a person. The program installs QtDialogs at start;
// tests install a scripted double (tests/support/scripted_dialogs.h).

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; gives the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // File and folder choosers give an empty text when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;

    // A save chooser described as the program's behaviour texts give it: `filter` is a list of
    // "description|mask" pairs joined by '|' ("Vídeo |*.avi"); `defaultExtension` (".avi", the dot
    // optional) completes a name typed without one; `confirmOverwrite` false chooses an existing file
    // without a question. The base form asks saveFileName() and leaves the rest to the chooser.
    struct SaveRequest {
        QString caption;
        QString dir;
        QString filter;
        QString defaultExtension;
        bool confirmOverwrite = true;
    };
    virtual QString saveFile(QWidget* parent, const SaveRequest& request);
    // Gives an invalid colour when cancelled.
    virtual QColor color(QWidget* parent, const QColor& initial, const QString& caption) = 0;

    // The installed service (QtDialogs unless another was installed). Not owned by callers.
    static Dialogs& instance();
    // Installs `dialogs` (owned by the caller, who keeps it alive); nullptr restores QtDialogs.
    static void install(Dialogs* dialogs);
};

// The real dialogs of Qt.
class QtDialogs : public Dialogs {
public:
    QMessageBox::StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& caption) override;
    QString saveFile(QWidget* parent, const SaveRequest& request) override;
};

// Qt's name filters ("Vídeo (*.avi)") for a filter of "description|mask" pairs joined by '|'.
QStringList qtNameFilters(const QString& filter);

// Dialogs for unattended runs (a program started by a test or a script with no one at the
// screen): every question is appended as one line to a log file and gets its default answer;
// choosers are cancelled. Installed at start when VARNEL_DIALOG_LOG names that file.
class LoggingDialogs : public Dialogs {
public:
    explicit LoggingDialogs(QString logPath) : logPath_(std::move(logPath)) {}
    QMessageBox::StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& caption) override;

private:
    void log(const QString& kind, const QString& text);
    QString logPath_;
};

// The warning box of the program: title "VARNEL-2020", exclamation icon, OK.
void mostraAviso(QWidget* parent, const QString& texto);

// A plain message box with OK (the program's ShowMessage).
void showMessage(QWidget* parent, const QString& texto);

// A confirmation box with Yes and No and the question icon; true for Yes.
bool confirm(QWidget* parent, const QString& texto);

}  // namespace shell
