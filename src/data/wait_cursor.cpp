/*
 * Sets the override cursor only in a GUI application on its own thread, recording this in shown_
 * so each destructor restores only what its constructor set.
 */
#include "data/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace data {

WaitCursor::WaitCursor() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui && QThread::currentThread() == gui->thread()) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }
}

WaitCursor::~WaitCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace data
