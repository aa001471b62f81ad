#pragma once
// The one exception type of the media engine. Creating an engine object, and the operations whose
// failure the operator must hear about, throw it; its text is a sentence the operator can act on.
// Routine operations return a status instead.

#include <QString>
#include <stdexcept>

namespace engine {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    explicit Error(const char* message);

    // The message as Qt text (what() holds the same sentence as UTF-8).
    QString message() const;
};

}  // namespace engine
