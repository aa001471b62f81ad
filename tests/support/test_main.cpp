// Test entry point: an offscreen QApplication whose settings live in a temporary folder
// that is removed when the process ends, one plugin registry cache for the build, and the
// build folder named for tests that start the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/sanitizer_suppressions.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VARNEL_TEST_BINARY_DIR"))
        qputenv("VARNEL_TEST_BINARY_DIR", VARNEL_TEST_BINARY_DIR);
    if (qEnvironmentVariableIsEmpty("VARNEL_TEST_SOURCE_DIR"))
        qputenv("VARNEL_TEST_SOURCE_DIR", VARNEL_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY")) {
        qputenv("GST_REGISTRY", QByteArray(VARNEL_TEST_BINARY_DIR) + "/gst-registry.bin");
    }
    if (qEnvironmentVariableIsEmpty("LC_ALL") && qEnvironmentVariableIsEmpty("LANG"))
        qputenv("LC_ALL", "C.UTF-8");
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 2;
    qputenv("VARNEL_TEST_TMP", tmp.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
