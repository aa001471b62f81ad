/*
 * Holds a table column by column: each column keeps a null flag per row plus one array for its
 * kind, and texts are copied into an arena of blocks and addressed by pointer and length. reset
 * fixes the column kinds and must come first; addRow appends an all-null row that the setters then
 * fill, converting each value to the column's kind.
 */
#include "data/row_store.h"

#include <cstring>

namespace data {

namespace {
// An ordinary arena block is 1 MiB; a text longer than a quarter of it (256 KiB) gets a block of
// its own.
constexpr std::size_t kBlockSize = 1 << 20;
}  // namespace

void RowStore::reset(const std::vector<Kind>& kinds) {
    columns_.clear();
    columns_.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) columns_[i].kind = kinds[i];
    rows_ = 0;
    // Freeing the blocks ends every text pointer and every view utf8 has handed out; clearing
    // free_ and left_ makes the next keep open a fresh block.
    blocks_.clear();
    free_ = nullptr;
    left_ = 0;
}

const char* RowStore::keep(std::string_view bytes) {
    // An empty text takes no arena space; a null pointer with length zero still reads back as an
    // empty view.
    if (bytes.empty()) return nullptr;
    if (bytes.size() > left_) {
        // Example: with 100 bytes left, a 300 KiB text gets a block of exactly its size and free_
        // stays where it was, while a 2 KiB text opens a new 1 MiB block and the old block's last
        // 100 bytes go unused.
        if (bytes.size() > kBlockSize / 4) {
            // A long text gets a block of its own, so the current block is not wasted.
            blocks_.push_back(std::unique_ptr<char[]>(new char[bytes.size()]));
            std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
            return blocks_.back().get();
        }
        blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
        free_ = blocks_.back().get();
        left_ = kBlockSize;
    }
    char* at = free_;
    std::memcpy(at, bytes.data(), bytes.size());
    free_ += bytes.size();
    left_ -= bytes.size();
    return at;
}

void RowStore::reserve(std::size_t rows) {
    for (Column& c : columns_) {
        c.null.reserve(rows);
        switch (c.kind) {
            case Kind::Integer:
                c.integers.reserve(rows);
                break;
            case Kind::Real:
                c.reals.reserve(rows);
                break;
            case Kind::Text:
                c.text.reserve(rows);
                c.length.reserve(rows);
                break;
        }
    }
}

// Every array of every column grows by one entry, which keeps them all as long as rows_; the index
// returned is the row count before the call.
RowStore::Row RowStore::addRow() {
    for (Column& c : columns_) {
        c.null.push_back(1);
        switch (c.kind) {
            case Kind::Integer:
                c.integers.push_back(0);
                break;
            case Kind::Real:
                c.reals.push_back(0.0);
                break;
            case Kind::Text:
                c.text.push_back(nullptr);
                c.length.push_back(0);
                break;
        }
    }
    return rows_++;
}

// Text is parsed as a whole number, 0 when it does not parse, so "12" reads 12 and "1.5" reads 0;
// a real is truncated toward zero, 2.9 reading 2.
std::int64_t RowStore::integer(Row row, int column) const {
    const Column& c = columns_[column];
    if (c.null[row]) return 0;
    switch (c.kind) {
        case Kind::Integer:
            return c.integers[row];
        case Kind::Real:
            return static_cast<std::int64_t>(c.reals[row]);
        case Kind::Text:
            return QString::fromUtf8(utf8(row, column)).toLongLong();
    }
    return 0;
}

double RowStore::real(Row row, int column) const {
    const Column& c = columns_[column];
    if (c.null[row]) return 0.0;
    switch (c.kind) {
        case Kind::Integer:
            return static_cast<double>(c.integers[row]);
        case Kind::Real:
            return c.reals[row];
        case Kind::Text:
            return QString::fromUtf8(utf8(row, column)).toDouble();
    }
    return 0.0;
}

std::string_view RowStore::utf8(Row row, int column) const {
    const Column& c = columns_[column];
    if (c.kind != Kind::Text || c.null[row]) return {};
    return std::string_view(c.text[row], c.length[row]);
}

QVariant RowStore::value(Row row, int column) const {
    const Column& c = columns_[column];
    if (c.null[row]) return QVariant();
    switch (c.kind) {
        case Kind::Integer:
            return QVariant::fromValue<qlonglong>(c.integers[row]);
        case Kind::Real:
            return QVariant(c.reals[row]);
        case Kind::Text: {
            const std::string_view text = utf8(row, column);
            return QVariant(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    return QVariant();
}

// Only the flag changes; the old value stays in its array, hidden until a setter clears the flag.
void RowStore::setNull(Row row, int column) { columns_[column].null[row] = 1; }

void RowStore::setInteger(Row row, int column, std::int64_t value) {
    Column& c = columns_[column];
    c.null[row] = 0;
    if (c.kind == Kind::Integer) {
        c.integers[row] = value;
    } else if (c.kind == Kind::Real) {
        c.reals[row] = static_cast<double>(value);
    } else {
        setUtf8(row, column, std::to_string(value));
    }
}

void RowStore::setReal(Row row, int column, double value) {
    Column& c = columns_[column];
    c.null[row] = 0;
    if (c.kind == Kind::Real) {
        c.reals[row] = value;
    } else if (c.kind == Kind::Integer) {
        c.integers[row] = static_cast<std::int64_t>(value);
    } else {
        // Fifteen significant digits: 0.1 is stored as "0.1" and 1e20 as "1e+20".
        setUtf8(row, column, QString::number(value, 'g', 15).toStdString());
    }
}

void RowStore::setUtf8(Row row, int column, std::string_view value) {
    Column& c = columns_[column];
    if (c.kind != Kind::Text) {
        // Text for a number column is parsed through setValue, so "12" stores 12 and "abc" stores
        // null.
        setValue(row, column, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        return;
    }
    c.null[row] = 0;
    // Every write copies the bytes anew, so views of the old text stay valid; an empty value is
    // stored as a non-null empty text.
    c.text[row] = keep(value);
    c.length[row] = static_cast<std::uint32_t>(value.size());
}

void RowStore::setValue(Row row, int column, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        setNull(row, column);
        return;
    }
    const Column& c = columns_[column];
    switch (c.kind) {
        case Kind::Integer: {
            bool ok = false;
            const qlonglong v = value.toLongLong(&ok);
            if (ok) {
                setInteger(row, column, v);
            } else {
                setNull(row, column);
            }
            return;
        }
        case Kind::Real: {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok) {
                setReal(row, column, v);
            } else {
                setNull(row, column);
            }
            return;
        }
        case Kind::Text:
            setUtf8(row, column, value.toString().toStdString());
            return;
    }
}

}  // namespace data
