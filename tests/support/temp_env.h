#pragma once
// Private folders for one test process: settings go to a temporary XDG_CONFIG_HOME so a
// test never reads or writes the operator's real settings.

#include <QString>

namespace testing_support {

// The temporary folder made for this process (settings live below it).
QString processTempDir();

// Path of the settings file the program writes in this process.
QString settingsFilePath();

}  // namespace testing_support
