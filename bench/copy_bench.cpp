// The storage page's copy as the operator runs it: the page offscreen, a file picked in the storage
// list, "Copiar >>" clicked, and the window's event loop timed by a 1 ms timer while the copy runs.
// Prints the bytes copied, the wall time from the click to the end of the copy (data flushed to the
// disk and the file in place) and the longest gap between two turns of the event loop.
//
// Usage: copy_bench SOURCE_FILE DESTINATION_FOLDER   (run by bench/copy.sh)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/desk.h"
#include "export/storage_browser.h"
#include "export/storage_tab.h"
#include "shell/settings_store.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_bench SOURCE_FILE DESTINATION_FOLDER\n");
        return 2;
    }
    const QFileInfo source(QString::fromLocal8Bit(argv[1]));
    const QString destination = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (!source.isFile() || !QFileInfo(destination).isDir()) {
        std::fprintf(stderr, "no such source file or destination folder\n");
        return 2;
    }

    app::Desk desk;
    desk.setPastaStorage(source.absolutePath());
    shell::acessaRegistro(shell::settings::kWrite, shell::settings::kStorageDestRoot, destination);
    exporting::StorageTab tab;
    exporting::StorageBrowser browser(desk, &tab);
    tab.resize(1578, 232);
    tab.show();
    browser.showStartState();

    QListView* list = tab.FileListBoxIngest();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()->index(row, 0).data().toString() == source.fileName())
            list->setCurrentIndex(list->model()->index(row, 0));
    }
    if (browser.selectedFile().isEmpty()) {
        std::fprintf(stderr, "the storage list does not show %s\n", qPrintable(source.fileName()));
        return 2;
    }

    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTurn > longestGap) {
            longestGap = now - lastTurn;
            longestGapAt = now;
        }
        lastTurn = now;
    });
    bool failed = false;
    QObject::connect(&browser.copyJob(), &exporting::FileCopyJob::afterCopy, &app,
                     [&](exporting::FileCopyJob::Outcome outcome, const QString& error) {
                         failed = outcome != exporting::FileCopyJob::Outcome::Copied;
                         if (failed) std::fprintf(stderr, "%s\n", qPrintable(error));
                         QTimer::singleShot(0, &app, &QCoreApplication::quit);
                     });

    // First the same loop with nothing to copy, for as long as a short copy takes: what the machine
    // itself costs the loop, to be told from what the copy costs it.
    qint64 idleGap = 0;
    QTimer::singleShot(0, &app, [&] {
        clock.start();
        ticker.start();
        QTimer::singleShot(1000, &app, [&] {
            idleGap = longestGap;
            longestGap = 0;
            clock.restart();
            lastTurn = 0;
            tab.BtCopiar()->click();
        });
    });
    app.exec();
    const qint64 elapsed = clock.nsecsElapsed();
    if (failed) return 1;
    std::printf(
        "bytes %lld\nseconds %.6f\nlongest_loop_gap_ms %.3f\nlongest_gap_ends_at_ms %.1f\n"
        "idle_longest_loop_gap_ms %.3f\n",
        static_cast<long long>(source.size()), elapsed / 1e9, longestGap / 1e6, longestGapAt / 1e6,
        idleGap / 1e6);
    return 0;
}
