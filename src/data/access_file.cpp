/*
 * Reads an Access file through MDB Tools. The constructor opens the file and reads its catalog.
 * Each later call finds a user table by exact name in that catalog and reads its definition into a
 * TablePtr, which frees it on return. readRows binds one kBindSize buffer per column and fetches
 * the rows one by one, turning each value into a typed QVariant before passing the row on. Single,
 * Double and DateTime columns are read from the row itself rather than from the bound text.
 * Failures are thrown through fail as DatabaseError carrying the path.
 */
#include "data/access_file.h"

#include <mdbtools.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/database_error.h"

namespace data {

namespace {

// Room for one value of a row. A memo longer than this is refused rather than cut short.
constexpr size_t kBindSize = 1 << 20;

// Deleters for the library's objects, so the open file, a table definition and an OLE copy are
// released on every return and when an error is thrown.
struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
struct MallocFreer {
    void operator()(void* p) const { std::free(p); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

[[noreturn]] void fail(const QString& text) { throw DatabaseError(text.toStdString()); }

// Maps the library's column type codes to AccessType; any code not listed becomes Other, which
// readRows reads as text.
AccessType typeOf(int colType) {
    switch (colType) {
        case MDB_BOOL:
            return AccessType::Boolean;
        case MDB_BYTE:
            return AccessType::Byte;
        case MDB_INT:
            return AccessType::Integer;
        case MDB_LONGINT:
            return AccessType::LongInteger;
        case MDB_MONEY:
            return AccessType::Currency;
        case MDB_FLOAT:
            return AccessType::Single;
        case MDB_DOUBLE:
            return AccessType::Double;
        case MDB_DATETIME:
            return AccessType::DateTime;
        case MDB_BINARY:
            return AccessType::Binary;
        case MDB_TEXT:
            return AccessType::Text;
        case MDB_OLE:
            return AccessType::Ole;
        case MDB_MEMO:
            return AccessType::Memo;
        case MDB_REPID:
            return AccessType::ReplicationId;
        case MDB_NUMERIC:
            return AccessType::Numeric;
        default:
            return AccessType::Other;
    }
}

// Access keeps a moment as days since 1899-12-30, the fraction being the time of that day counted
// forward even for days before the epoch. Converted here rather than by the library, which gives up
// outside 1899 to about 2700 (a "9999-12-31 = open ended" value is common in old files).
QDateTime dateFromDays(double days) {
    // Example: -1.25 gives whole -1 and 21600 seconds from the fraction 0.25, so 1899-12-29 06:00.
    // The fraction is taken as positive, which keeps the time counting forward on days before the
    // epoch.
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day: 2.9999999 rounds to 86400 seconds, so the date moves from
    // 1900-01-01 to 1900-01-02 at 00:00 instead of staying a day behind with the time wrapped to
    // midnight.
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    // No time zone: the file holds wall-clock times, and a zone would shift or refuse DST gaps.
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)), Qt::UTC);
}

}  // namespace

// Holds the open library handle; entry and open search its catalog, which the constructor has
// read.
struct AccessFile::Handle {
    std::unique_ptr<MdbHandle, HandleCloser> mdb;

    // Returns the first user table whose name matches exactly, case included, skipping system
    // tables; null when none matches.
    MdbCatalogEntry* entry(const QString& table) const {
        for (guint i = 0; i < mdb->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && mdb_is_user_table(e) &&
                QString::fromUtf8(e->object_name) == table)
                return e;
        }
        return nullptr;
    }

    TablePtr open(const QString& table, const QString& path) const {
        MdbCatalogEntry* e = entry(table);
        if (!e) fail(QStringLiteral("%1 has no table %2.").arg(path, table));
        TablePtr def(mdb_read_table(e));
        // The columns must be read as well, since callers walk num_cols and the columns array of
        // the returned definition.
        if (!def || !mdb_read_columns(def.get()))
            fail(QStringLiteral("The table %1 of %2 cannot be read.").arg(table, path));
        return def;
    }
};

AccessFile::AccessFile(const QString& path) : path_(path), handle_(std::make_unique<Handle>()) {
    const QFileInfo info(path);
    // Checked in this order so a folder, a missing path and a missing permission each get their
    // own message before the library is asked to open anything.
    if (info.isDir()) fail(QStringLiteral("%1 is a folder, not an Access file.").arg(path));
    if (!info.isFile()) fail(QStringLiteral("%1 does not exist.").arg(path));
    if (!info.isReadable()) fail(QStringLiteral("%1 cannot be read (no permission).").arg(path));
    handle_->mdb.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!handle_->mdb || !mdb_read_catalog(handle_->mdb.get(), MDB_ANY))
        fail(QStringLiteral("%1 is not an Access database file.").arg(path));
    // Each bound value may take up to kBindSize bytes, matching the buffer that readRows allocates
    // for every column.
    mdb_set_bind_size(handle_->mdb.get(), kBindSize);
}

AccessFile::~AccessFile() = default;

QString AccessFile::formatName() const {
    switch (handle_->mdb->f->jet_version) {
        case MDB_VER_JET3:
            return QStringLiteral("JET3");
        case MDB_VER_JET4:
            return QStringLiteral("JET4");
        case MDB_VER_ACCDB_2007:
            return QStringLiteral("ACE12");
        case MDB_VER_ACCDB_2010:
            return QStringLiteral("ACE14");
        case MDB_VER_ACCDB_2013:
            return QStringLiteral("ACE15");
        case MDB_VER_ACCDB_2016:
            return QStringLiteral("ACE16");
        case MDB_VER_ACCDB_2019:
            return QStringLiteral("ACE17");
        default:
            return QStringLiteral("unknown");
    }
}

// Lists user tables in catalog order with the same filter that entry uses.
QStringList AccessFile::tableNames() const {
    QStringList names;
    MdbHandle* mdb = handle_->mdb.get();
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e)) names << QString::fromUtf8(e->object_name);
    }
    return names;
}

// Opens the table afresh on each call.
QList<AccessColumn> AccessFile::columns(const QString& table) const {
    TablePtr def = handle_->open(table, path_);
    QList<AccessColumn> result;
    for (guint i = 0; i < def->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        result.append({QString::fromUtf8(col->name), typeOf(col->col_type), col->col_size});
    }
    return result;
}

QStringList AccessFile::columnNames(const QString& table) const {
    QStringList names;
    for (const AccessColumn& column : columns(table)) names << column.name;
    return names;
}

void AccessFile::readRows(const QString& table, const std::function<void(const QVariantList&)>& row) const {
    MdbHandle* mdb = handle_->mdb.get();
    TablePtr def = handle_->open(table, path_);
    const guint count = def->num_cols;
    // Left uninitialised: the library writes each value before it is read, and a large buffer
    // that is never touched costs no memory.
    std::vector<std::unique_ptr<char[]>> values;
    // Sized up front so the length addresses handed to the library stay valid; the char buffers do
    // not move when values grows, since only the owning pointers are relocated.
    std::vector<int> lengths(count, 0);
    for (guint i = 0; i < count; ++i) {
        values.emplace_back(new char[kBindSize]);
        // The library numbers bound columns from 1.
        mdb_bind_column(def.get(), static_cast<int>(i) + 1, values[i].get(), &lengths[i]);
    }
    mdb_rewind_table(def.get());

    QVariantList out;
    while (mdb_fetch_row(def.get())) {
        // The same list is refilled for every row, so the callback gets only the current row's
        // values.
        out.clear();
        for (guint i = 0; i < count; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            const char* text = values[i].get();
            const int length = lengths[i];
            const AccessType type = typeOf(col->col_type);
            // Booleans live in the row's null mask: never null, bound as "0" or "1".
            if (type == AccessType::Boolean) {
                out << QVariant(length > 0 && text[0] != '0');
                continue;
            }
            // For every other type, an empty bound value is a null.
            if (length <= 0) {
                out << QVariant();
                continue;
            }
            // A value that fills the buffer may have been cut short, so the import stops rather
            // than keep a truncated text. OLE is exempt because it is read in full separately. The
            // limit is 1048575 bytes.
            if (static_cast<size_t>(length) >= kBindSize - 1 && type != AccessType::Ole)
                fail(QStringLiteral(
                         "A value of column %1 in table %2 of %3 is too long to import (over %4 bytes).")
                         .arg(QString::fromUtf8(col->name), table, path_)
                         .arg(kBindSize - 1));
            switch (type) {
                case AccessType::Byte:
                case AccessType::Integer:
                case AccessType::LongInteger:
                    // Integers arrive as their decimal text and are parsed back.
                    out << QVariant(QByteArray(text, length).toLongLong());
                    break;
                // Read from the row itself: the bound text has fewer digits than the value.
                case AccessType::Single:
                    out << QVariant(static_cast<double>(mdb_get_single(mdb->pg_buf, col->cur_value_start)));
                    break;
                case AccessType::Double:
                    out << QVariant(mdb_get_double(mdb->pg_buf, col->cur_value_start));
                    break;
                case AccessType::DateTime:
                    out << QVariant(dateFromDays(mdb_get_double(mdb->pg_buf, col->cur_value_start)));
                    break;
                case AccessType::Binary:
                    out << QVariant(QByteArray(text, length));
                    break;
                case AccessType::Ole: {
                    size_t size = 0;
                    // Reads the whole object apart from the bound buffer; a failed read gives an
                    // empty byte array rather than a null.
                    std::unique_ptr<void, MallocFreer> data(mdb_ole_read_full(mdb, col, &size));
                    out << QVariant(
                        data ? QByteArray(static_cast<const char*>(data.get()), static_cast<qsizetype>(size))
                             : QByteArray());
                    break;
                }
                default:  // texts, memos, and the decimal texts of currency, numeric and GUID values
                    out << QVariant(QString::fromUtf8(text, length));
                    break;
            }
        }
        // Called once per row in file order; a fail on a later row throws after the earlier rows
        // have already been passed on.
        row(out);
    }
}

}  // namespace data
