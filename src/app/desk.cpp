#include "app/desk.h"

namespace app {

Desk::Desk(QObject* parent) : QObject(parent) {}

Desk::~Desk() = default;

void Desk::setPastaStorage(const QString& folder) {
    if (folder == pastaStorage_) return;
    pastaStorage_ = folder;
    emit storageFolderChanged(folder);
}

void Desk::requestStorageListRefresh() { emit storageListRefreshRequested(); }

void Desk::requestExportClose() { emit exportCloseRequested(); }

void Desk::requestRecordingCodeClear() { emit recordingCodeClearRequested(); }

void Desk::showStatus(const QString& text) { emit statusTextRequested(text); }

}  // namespace app
