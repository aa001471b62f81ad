#pragma once
// An engine object's whole configuration kept in a file: the device setup saves the live source's
// device, line, formats and properties, and the program loads them at its next start. Implemented by
// the live source.

#include <QString>
#include <QStringList>

namespace engine {

// The option the device setup saves with: every object's configuration in a file of its own (the only
// layout this engine writes).
inline constexpr const char* kConfigSeparateFiles = "separate-files=true";

class ConfigurationFile {
public:
    virtual ~ConfigurationFile() = default;

    // Writes the configuration to `path`, replacing the file as a whole (a crash leaves the old file or
    // the new one, never half of one). `options` is a list of name=value settings separated by ';'
    // ("separate-files=true"); empty takes the defaults. Throws Error for an unknown option or when the
    // file cannot be written.
    virtual void save(const QString& path, const QString& options) = 0;
    // Restores what the file holds. What this machine cannot take (a card no longer fitted, a format
    // the device lacks) is left as it is and named in the returned sentences. Throws Error when the
    // file cannot be read or is not a configuration file; nothing is changed then.
    virtual QStringList load(const QString& path) = 0;
};

}  // namespace engine
