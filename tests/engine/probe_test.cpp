#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "engine/core/engine.h"

namespace {

constexpr const char* kChildVariable = "VARNEL_PROBE_CHILD";

TEST(EngineProbe, PassesWithTheInstalledPlugins) {
    const engine::ProbeResult result = engine::probe();
    EXPECT_TRUE(result.ok()) << result.message().toStdString();
    EXPECT_TRUE(result.message().isEmpty());
}

// Runs this same test in a child process whose GStreamer sees no plugins at all (empty plugin paths,
// a fresh registry file); the child prints the probe's message, and the parent checks it.
TEST(EngineProbe, FailsAndNamesTheElementsWhenNoPluginIsFound) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        const engine::ProbeResult result = engine::probe();
        std::printf("PROBE-MESSAGE:%s\n", result.message().toUtf8().constData());
        EXPECT_FALSE(result.ok());
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    environment.insert("GST_PLUGIN_SYSTEM_PATH_1_0", "");
    environment.insert("GST_PLUGIN_SYSTEM_PATH", "");
    environment.insert("GST_PLUGIN_PATH", "");
    environment.insert("GST_PLUGIN_PATH_1_0", "");
    environment.insert("GST_REGISTRY", dir.filePath("registry.bin"));
    environment.insert("GST_REGISTRY_1_0", dir.filePath("registry.bin"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EngineProbe.FailsAndNamesTheElementsWhenNoPluginIsFound"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();

    const qsizetype at = output.indexOf("PROBE-MESSAGE:");
    ASSERT_GE(at, 0) << output.toStdString();
    const QString message = output.mid(at).section('\n', 0, 0);
    // With no plugins every required element is missing, and the message lists them all.
    EXPECT_TRUE(message.contains(engine::requiredElements().join(", "))) << message.toStdString();
}

}  // namespace
