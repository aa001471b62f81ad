#pragma once
// A Dialogs service for tests: answers from a script and records every question, so a test
// can say what the operator answers and check what the program asked. Installs itself for
// its lifetime.

#include <QColor>
#include <QList>
#include <QString>
#include <deque>

#include "shell/dialogs.h"

namespace testing_support {

class ScriptedDialogs : public shell::Dialogs {
public:
    struct Asked {
        QString kind;  // "message", "open", "save", "folder", "color"
        QString title;
        QString text;  // message text, or the chooser's caption
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString dir;  // the folder a chooser started in
        // A save chooser asked through saveFile(): its filter text, default extension and whether an
        // existing file is confirmed.
        QString filter;
        QString defaultExtension;
        bool confirmOverwrite = true;
    };

    ScriptedDialogs() { shell::Dialogs::install(this); }
    ~ScriptedDialogs() override { shell::Dialogs::install(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers given in order; when none is scripted a message gets its default button and a
    // chooser is cancelled.
    void answerButton(QMessageBox::StandardButton button) { buttons_.push_back(button); }
    void answerPath(const QString& path) { paths_.push_back(path); }
    void answerColor(const QColor& color) { colors_.push_back(color); }

    const QList<Asked>& asked() const { return asked_; }
    QList<Asked> messages() const {
        QList<Asked> result;
        for (const Asked& a : asked_)
            if (a.kind == QLatin1String("message")) result << a;
        return result;
    }
    void clear() { asked_.clear(); }

    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        asked_.append({"message", title, text, icon, buttons, QString(), QString(), QString(), true});
        if (buttons_.empty()) return defaultButton;
        const auto answer = buttons_.front();
        buttons_.pop_front();
        return answer;
    }
    QString openFileName(QWidget*, const QString& caption, const QString& dir, const QString&) override {
        return nextPath("open", caption, dir);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString&) override {
        return nextPath("save", caption, dir);
    }
    QString saveFile(QWidget*, const SaveRequest& request) override {
        const QString answer = nextPath("save", request.caption, request.dir);
        asked_.back().filter = request.filter;
        asked_.back().defaultExtension = request.defaultExtension;
        asked_.back().confirmOverwrite = request.confirmOverwrite;
        return answer;
    }
    QString existingDirectory(QWidget*, const QString& caption, const QString& dir) override {
        return nextPath("folder", caption, dir);
    }
    QColor color(QWidget*, const QColor&, const QString& caption) override {
        asked_.append({"color", QString(), caption, QMessageBox::NoIcon, {}, QString(), QString(), QString(), true});
        if (colors_.empty()) return QColor();
        const QColor answer = colors_.front();
        colors_.pop_front();
        return answer;
    }

private:
    QString nextPath(const char* kind, const QString& caption, const QString& dir) {
        asked_.append({QString::fromLatin1(kind), QString(), caption, QMessageBox::NoIcon, {}, dir, QString(), QString(), true});
        if (paths_.empty()) return QString();
        const QString answer = paths_.front();
        paths_.pop_front();
        return answer;
    }

    QList<Asked> asked_;
    std::deque<QMessageBox::StandardButton> buttons_;
    std::deque<QString> paths_;
    std::deque<QColor> colors_;
};

}  // namespace testing_support
