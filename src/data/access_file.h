#pragma once
// An Access database file (JET3, JET4 or ACE) opened for reading through the MDB Tools library:
// its user tables, their columns with types, and their rows as typed values with text in UTF-8.
// Owned by whoever reads it; one instance is used by one thread at a time.

#include <QList>
#include <memory>

#include "data/table_source.h"

namespace data {

// Column types of an Access table, as the file declares them.
enum class AccessType {
    Boolean,
    Byte,
    Integer,      // 16 bits
    LongInteger,  // 32 bits (also auto-numbers)
    Currency,     // fixed point, read as its decimal text with four places
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    ReplicationId,  // a GUID, read as its text in braces
    Numeric,        // decimal with scale and precision, read as its decimal text
    Other,
};

struct AccessColumn {
    QString name;
    AccessType type = AccessType::Other;
    int size = 0;  // bytes in the file (characters are two bytes each from JET4 on)
};

class AccessFile : public TableSource {
public:
    // Opens `path` read-only. Throws DatabaseError when it is missing, unreadable or not an Access file.
    explicit AccessFile(const QString& path);
    ~AccessFile() override;
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    // "JET3", "JET4", "ACE12", "ACE14", "ACE15", "ACE16" or "ACE17", as mdb-ver names the versions.
    QString formatName() const;
    QList<AccessColumn> columns(const QString& table) const;

    QString sourceName() const override { return path_; }
    QStringList tableNames() const override;
    QStringList columnNames(const QString& table) const override;
    void readRows(const QString& table, const std::function<void(const QVariantList&)>& row) const override;

private:
    struct Handle;
    QString path_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace data
