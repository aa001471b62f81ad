#include "engine/core/log_redaction.h"

#include <gst/gst.h>
#include <unistd.h>

#include <QByteArray>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

constexpr char kBlank[] = "********";

// Set while a blanked message is on its way through the log functions, so that it is not blanked again.
thread_local bool passingOn = false;

bool mayHoldSecret(const char* text) {
    return text != nullptr &&
           (strcasestr(text, "passphrase") != nullptr || strcasestr(text, "password") != nullptr);
}

void redactingLog(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function,
                  gint line, GObject* object, GstDebugMessage* message, gpointer output) {
    if (!passingOn) {
        const gchar* text = gst_debug_message_get(message);
        if (mayHoldSecret(text)) {
            const QByteArray blanked = redactSecrets(QString::fromUtf8(text)).toUtf8();
            passingOn = true;
            // Through every log function again, with the blanked text; this one passes it to the default.
            gst_debug_log_literal(category, level, file, function, line, object, blanked.constData());
            passingOn = false;
            return;
        }
    }
    gst_debug_log_default(category, level, file, function, line, object, message, output);
}

// Where GStreamer's default function was writing: GST_DEBUG_FILE ("-" for standard output, "%p" and
// "%r" for the process number and a random number, as GStreamer reads it), else standard error.
FILE* defaultOutput() {
    const char* name = g_getenv("GST_DEBUG_FILE");
    if (name == nullptr || *name == '\0') return nullptr;
    if (std::strcmp(name, "-") == 0) return stdout;
    QByteArray path(name);
    path.replace("%p", QByteArray::number(static_cast<qint64>(::getpid())));
    path.replace("%r", QByteArray::number(g_random_int()));
    // Appended to: GStreamer opened and truncated it at its start and has written there since.
    FILE* file = std::fopen(path.constData(), "a");
    if (file != nullptr) setvbuf(file, nullptr, _IOLBF, 0);
    return file;
}

}  // namespace

QString redactSecrets(const QString& text) {
    // The key, an optional GStreamer type in parentheses, then a quoted value or one up to the next
    // separator of a structure, a URI query or a parameter text.
    static const QRegularExpression secret(QStringLiteral("((?:passphrase|password)\\s*=\\s*(?:\\([A-Za-z0-9_"
                                                          "]+\\))?)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,;&\\s]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString blanked = text;
    blanked.replace(secret, QStringLiteral("\\1") + QLatin1String(kBlank));
    return blanked;
}

void installLogRedaction() {
    // NULL names the default function as GStreamer itself holds it: its address as seen from here
    // may differ from the library's own.
    if (gst_debug_remove_log_function(nullptr) == 0) return;
    gst_debug_add_log_function(redactingLog, defaultOutput(), nullptr);
}

}  // namespace engine
