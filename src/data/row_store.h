#pragma once
// The rows of an open dataset, column by column: integers and reals in flat arrays, texts as
// UTF-8 in an arena of large blocks that never move. A result of 100,000 rows loads without
// one allocation per value, and texts become QString only when something reads them. Owned
// by its Dataset; movable, not copyable.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class RowStore {
public:
    enum class Kind : std::uint8_t { Integer, Real, Text };
    using Row = std::uint32_t;

    void reset(const std::vector<Kind>& kinds);
    void reserve(std::size_t rows);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    Row rowCount() const { return rows_; }
    Kind kind(int column) const { return columns_[column].kind; }

    // A new row with every value null; gives its index.
    Row addRow();

    bool isNull(Row row, int column) const { return columns_[column].null[row] != 0; }
    std::int64_t integer(Row row, int column) const;
    double real(Row row, int column) const;
    std::string_view utf8(Row row, int column) const;
    QVariant value(Row row, int column) const;

    void setNull(Row row, int column);
    void setInteger(Row row, int column, std::int64_t value);
    void setReal(Row row, int column, double value);
    void setUtf8(Row row, int column, std::string_view value);
    // Stores `value` in the column's kind; a null or invalid value stores null.
    void setValue(Row row, int column, const QVariant& value);

private:
    struct Column {
        Kind kind = Kind::Text;
        std::vector<std::uint8_t> null;
        std::vector<std::int64_t> integers;
        std::vector<double> reals;
        std::vector<const char*> text;  // into the arena
        std::vector<std::uint32_t> length;
    };
    const char* keep(std::string_view bytes);

    std::vector<Column> columns_;
    Row rows_ = 0;
    // A changed text is copied anew; the old bytes stay until the store is reset.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace data
