#pragma once
// The configuration text of a writer (writer_config.h says what it holds): readable key=value
// entries, one per line or separated by ';'; blanks around keys and values are ignored, a value may
// be written in double quotes (then ';' and '=' are part of it; \" and \\ inside), and empty entries
// and entries that start with '#' are skipped. This reads and writes the entries; what the keys mean
// is the configuration's business. Engine-internal.

#include <QString>
#include <functional>

namespace engine {

// Hands each entry of `text` to `take`, in order, with its value unquoted. Throws Error naming an
// entry that is not of the form name=value when it comes to it (errors `take` throws go through).
void readConfigText(const QString& text,
                    const std::function<void(const QString& key, const QString& value)>& take);

// The entry `key`=`value`, the value quoted when it would not read back as it is.
QString configEntryText(const QString& key, const QString& value);

}  // namespace engine
