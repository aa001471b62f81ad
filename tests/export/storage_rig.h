#pragma once
// The storage page as the main window builds it: a desk with a storage folder in a temporary
// place, the page shown offscreen and its browser, plus what the tests read back from them.

#include <QAbstractItemModel>
#include <QDir>
#include <QFileSystemModel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>

#include "app/desk.h"
#include "export/storage_browser.h"
#include "export/storage_tab.h"
#include "shell/settings_store.h"
#include "support/wait.h"

namespace storage_testing {

inline void setSetting(const char* name, const QString& value) {
    shell::acessaRegistro(shell::settings::kWrite, name, value);
}

inline QString readSetting(const char* name) {
    return shell::acessaRegistro(shell::settings::kRead, name, QStringLiteral("<absent>"));
}

class StorageRig {
public:
    // The page starts as at the main window's first show, with the destination setting as it is.
    StorageRig() : storage(root.filePath("Storage")), destination(root.filePath("Destino")) {
        QDir().mkpath(storage);
        QDir().mkpath(destination);
        desk.setPastaStorage(storage);
        browser = std::make_unique<exporting::StorageBrowser>(desk, &tab);
        tab.resize(1578, 232);
        tab.show();
    }

    QString storagePath(const QString& name) const { return storage + '/' + name; }
    QString destinationPath(const QString& name) const { return destination + '/' + name; }

    // The names the file list shows, in order.
    QStringList listed() const {
        QStringList names;
        const QAbstractItemModel* model = tab.FileListBoxIngest()->model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
        return names;
    }
    // Selects `name` in the file list as a click would, without running the click handler.
    bool select(const QString& name) {
        QListView* list = tab.FileListBoxIngest();
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) {
                list->setCurrentIndex(model->index(row, 0));
                return true;
            }
        }
        return false;
    }
    // Selects and clicks `name`, as the operator picks a file.
    bool pick(const QString& name) {
        if (!select(name)) return false;
        browser->FileListBoxIngestClick();
        return true;
    }
    // Browses to `folder` in the folder tree, as the operator does.
    void browseTo(const QString& folder) {
        QTreeView* tree = tab.DirectoryListBox1();
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        tree->setCurrentIndex(model->index(folder));
    }
    // The names the destination view shows, in its order, once they are `expected` (or at the
    // deadline).
    QStringList destinationShows(const QStringList& expected, int timeoutMs = 10000) const {
        QTreeView* view = tab.ShellListViewIngest();
        QStringList names;
        testing_support::waitUntil(
            [&] {
                names.clear();
                const QAbstractItemModel* model = view->model();
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row)
                    names << model->index(row, 0, root).data().toString();
                return names == expected;
            },
            timeoutMs);
        return names;
    }

    QTemporaryDir root;
    QString storage;
    QString destination;
    app::Desk desk;
    exporting::StorageTab tab;
    std::unique_ptr<exporting::StorageBrowser> browser;
};

}  // namespace storage_testing
