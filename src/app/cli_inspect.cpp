// varnel --inspect FILE: the same inspection the desk runs on a clip, printed for the terminal. It
// needs no window and no media pipelines, so nothing but the file probe runs.
#include <QFileInfo>
#include <cstdio>

#include "app/command_line.h"
#include "catalogue/media_inspection.h"

namespace app {

int inspectFile(const QString& path) {
    catalogue::MediaInspector inspector;
    const QString summary = inspector.verificaIngest(path);
    if (summary.isEmpty()) {
        const char* reason =
            QFileInfo::exists(path) ? "it is not a media file that can be read" : "the file does not exist";
        std::fprintf(stderr, "Cannot inspect %s: %s.\n", qPrintable(path), reason);
        return 1;
    }
    std::printf("%s\n%s\n", summary.toLocal8Bit().constData(),
                inspector.padraoVideo().toLocal8Bit().constData());
    return 0;
}

}  // namespace app
