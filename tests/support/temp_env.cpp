/*
 * Gives tests the per-process temporary folder and settings file path from environment variables
 * the test entry point sets.
 */
#include "temp_env.h"

#include <QDir>

namespace testing_support {

// Empty when VARNEL_TEST_TMP is unset.
QString processTempDir() { return QString::fromLocal8Bit(qgetenv("VARNEL_TEST_TMP")); }

QString settingsFilePath() {
    return QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath("Pelmora/Varnel-2019.conf");
}

}  // namespace testing_support
