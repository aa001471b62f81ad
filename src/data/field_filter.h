#pragma once
// A dataset filter that keeps the rows whose field equals one value. It is evaluated in the
// program, never turned into SQL, so a value typed by an operator cannot change a
// statement. Its text form is the classic one: kind='CH' (a quote inside doubled).

#include <QString>

namespace data {

class FieldFilter {
public:
    FieldFilter() = default;  // keeps every row
    FieldFilter(QString field, QString value) : field_(std::move(field)), value_(std::move(value)) {}

    // "" keeps every row; otherwise name='value' with blanks allowed around the parts.
    // Throws DatabaseError for any other text.
    static FieldFilter fromText(const QString& text);
    QString text() const;

    bool isEmpty() const { return field_.isEmpty(); }
    const QString& field() const { return field_; }
    const QString& value() const { return value_; }

    bool operator==(const FieldFilter& other) const = default;

private:
    QString field_;
    QString value_;
};

}  // namespace data
