#pragma once
// A secret the program keeps for the operator (the passphrase of an encrypted output) in a file of
// its own in the settings folder, readable and writable by the user only, as ~/.pgpass keeps a
// database password: never in the settings file, which is plain text that anyone may be shown.
// A desk runs without a desktop session, so no keyring service is there to hold it.
//
// The file holds the secret's bytes as UTF-8, with an optional line end that is not part of it, so
// that an operator may also write it by hand (`umask 077; echo '...' > file`).

#include <QString>
#include <stdexcept>

namespace shell {

// Raised when a secret file cannot be read or written, or is open to other users; the text says
// what to do, without the secret.
class SecretFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path of the secret file `name` in the settings folder.
QString secretFilePath(const QString& name);

// The secret in `path`; empty when there is no such file. Throws SecretFileError when the file is
// not a regular file of the user's, when other users may read or write it, or when it cannot be read.
QString readSecret(const QString& path);

// Replaces the secret in `path` at once (a new file renamed over the old one, mode 0600 from its
// creation); an empty secret removes the file. Throws SecretFileError when it cannot.
void writeSecret(const QString& path, const QString& secret);

}  // namespace shell
