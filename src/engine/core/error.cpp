/*
 * Carries the operator's sentence as UTF-8 inside std::runtime_error; message() turns what() back
 * into Qt text.
 */
#include "engine/core/error.h"

#include "engine/core/text.h"

namespace engine {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

Error::Error(const char* message) : std::runtime_error(message) {}

QString Error::message() const { return utf8(what()); }

}  // namespace engine
