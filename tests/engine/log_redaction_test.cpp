// Secrets blanked out of GStreamer's debug log: the forms they take in the texts elements print, and
// a message logged through GStreamer with the debug log on, read back from the standard error.

#include "engine/core/log_redaction.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "support/stderr_capture.h"

namespace {

// The rows cover a secret as a typed structure field, a quoted value holding an escaped quote and
// a comma, the last field before a semicolon, a URI query value, space-separated parameters, and
// upper- and mixed-case key names. In each row only the value becomes eight asterisks; the text
// around it, and text with no secret, is kept byte for byte.
TEST(LogRedaction, SecretsAreBlankedInEveryFormElementsPrint) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"structure field",
         "application/x-srt-params, latency=(int)125, passphrase=(string)Estudio-7-segredo, "
         "pbkeylen=(int)16;",
         "application/x-srt-params, latency=(int)125, passphrase=(string)********, pbkeylen=(int)16;"},
        {"quoted structure field", "x, passphrase=(string)\"a b\\\" c, d\", mode=caller",
         "x, passphrase=(string)********, mode=caller"},
        {"last field", "x, passphrase=(string)Estudio-7-segredo;", "x, passphrase=(string)********;"},
        {"URI query", "srt://1.2.3.4:9000?mode=caller&passphrase=Estudio-7-segredo&latency=200",
         "srt://1.2.3.4:9000?mode=caller&passphrase=********&latency=200"},
        {"parameter text", "port=9000 passphrase=Estudio-7-segredo latency=200",
         "port=9000 passphrase=******** latency=200"},
        {"password in capitals", "PASSWORD=hunter22", "PASSWORD=********"},
        {"mixed case", "Passphrase=(string)Estudio-7-segredo", "Passphrase=(string)********"},
        {"no secret", "caller-added 127.0.0.1:9000", "caller-added 127.0.0.1:9000"},
    };
    for (const Row& row : rows) EXPECT_EQ(engine::redactSecrets(row.text), row.expected) << row.name;
}

// The engine is initialized first. The test category's threshold is then raised to DEBUG so that
// both messages are actually printed.
TEST(LogRedaction, TheDebugLogOnTheTerminalShowsNoPassphrase) {
    engine::initialize();
    GST_DEBUG_CATEGORY_STATIC(category);
    GST_DEBUG_CATEGORY_INIT(category, "varnel-redaction-test", 0, "test");
    gst_debug_set_active(TRUE);
    gst_debug_set_threshold_for_name("varnel-redaction-test", GST_LEVEL_DEBUG);
    // Capture begins after setup, so only the two messages below are read back from the standard
    // error.
    testing_support::StderrCapture terminal;
    GST_CAT_DEBUG(category, "Opening SRT socket with parameters: x, passphrase=(string)%s, pbkeylen=(int)16;",
                  "Estudio-7-segredo");
    GST_CAT_DEBUG(category, "an ordinary message");
    const QByteArray text = terminal.text();
    EXPECT_TRUE(text.contains("passphrase=(string)********, pbkeylen=(int)16;")) << text.constData();
    EXPECT_TRUE(text.contains("an ordinary message")) << text.constData();
    // The secret must appear nowhere, while the ordinary message shows that other output still
    // comes through.
    EXPECT_FALSE(text.contains("Estudio-7-segredo"));
}

}  // namespace
