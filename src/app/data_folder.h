#pragma once
// Where the program keeps the files it makes for itself (the default catalogue "ferrow.mdb",
// "capture_card.xml", the delay buffer's fallback folder): beside the executable when it runs
// from its build folder, as the desk always did; once installed, the executable's folder is the
// system's, so they live in $XDG_DATA_HOME/Varnel instead.

#include <QString>

namespace app {

// True when `programFolder` is an installed program's folder: the installed layout, whoever runs it
// (root included), or a folder the user cannot write.
bool isInstalledProgramFolder(const QString& programFolder);

// The data folder for a program in `programFolder`, with a trailing '/': that folder itself, or
// $XDG_DATA_HOME/Varnel/ (made when missing) for an installed program.
QString dataFolderFor(const QString& programFolder);

// The data folder of this process's executable.
QString dataFolder();

}  // namespace app
