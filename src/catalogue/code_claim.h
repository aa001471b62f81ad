#pragma once
// The right to choose a new clip's code: held from the choice until the clip's row is written, so two
// desks on one server catalogue, or two programs on one catalogue file, never choose the same code.
// On a server it is a lock of the session that every desk takes by the same number; on a file it is
// the file's write lock (an immediate transaction, whose commit writes the row for good). Made on the
// stack of the one operation that records, on the thread of the connection, which must outlive it.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {
class Connection;
}

namespace catalogue {

class CodeClaim {
public:
    // Waits for the claim, at most a few seconds (another desk holds it only while its REC starts).
    // Throws DatabaseError saying why it could not be had; nothing is held then.
    explicit CodeClaim(data::Connection& connection);
    // Lets the claim go; on a file, a row written under it and not committed is undone.
    ~CodeClaim();
    CodeClaim(const CodeClaim&) = delete;
    CodeClaim& operator=(const CodeClaim&) = delete;

    // The codes among `codes` that a clip of the catalogue holds, read now.
    QSet<QString> taken(const QStringList& codes) const;
    // The first number from `from` on whose code (`codeText` of it) no clip holds and `alsoTaken`
    // does not refuse (when given).
    qint64 firstFree(qint64 from, const std::function<QString(qint64)>& codeText,
                     const std::function<bool(qint64)>& alsoTaken = {}) const;

    // Makes the row written under the claim permanent and lets the claim go. Throws DatabaseError when
    // the row could not be kept (then nothing of it is in the catalogue).
    void commit();
    bool committed() const { return !held_; }

private:
    void release();

    data::Connection& connection_;
    bool held_ = false;
};

}  // namespace catalogue
