#pragma once
// The error of the dataset toolkit: a failed connection, a refused row write, a
// dataset operation in the wrong state. Its text is shown to the operator as it stands.

#include <stdexcept>

namespace data {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a "before" event handler to abandon the operation silently (the dataset catches it).
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operation abandoned"; }
};

}  // namespace data
