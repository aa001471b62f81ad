/*
 * Hands closures to the application object's thread through a queued invocation, and tells whether
 * the caller is on that thread.
 */
#include "engine/core/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace engine {

void postToUiThread(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    // An empty function is dropped as well.
    if (application == nullptr || !work) return;
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

bool onUiThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

}  // namespace engine
