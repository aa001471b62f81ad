#pragma once
// GStreamer's debug log with secrets blanked out. Some elements print their options whole at debug
// level (the SRT elements print their passphrase), so a log turned on with GST_DEBUG to chase a fault
// would put the passphrase of an encrypted output on the terminal or in GST_DEBUG_FILE. Once
// installed, every message that names a passphrase or password goes out with the value replaced.
// Engine-internal.

#include <QString>

namespace engine {

// Replaces GStreamer's default log function with one that blanks secrets, then hands every message
// on to the default; a program that installed a log function of its own keeps it. Once, after
// gst_init (initialize() does it).
void installLogRedaction();

// `text` with the value after each "passphrase=" or "password=" (a GStreamer structure field, a URI
// query, a parameter text) replaced by asterisks.
QString redactSecrets(const QString& text);

}  // namespace engine
