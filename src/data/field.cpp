/*
 * Field forwards every read and write to its dataset by index and holds no value of its own, so it
 * always reflects the dataset's current record. The numeric getters read null as zero.
 */
#include "data/field.h"

#include "data/dataset.h"

namespace data {

const FieldDef& Field::def() const { return dataset_->fieldDef(index_); }
QVariant Field::value() const { return dataset_->value(index_); }
bool Field::isNull() const { return dataset_->value(index_).isNull(); }
QString Field::asString() const { return dataset_->text(index_); }

double Field::asFloat() const {
    const QVariant v = value();
    return v.isNull() ? 0.0 : v.toDouble();
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    // A stored real is cut toward zero by the cast: 2.9 gives 2 and -2.9 gives -2.
    if (v.metaType().id() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    return v.toLongLong();
}

void Field::setValue(const QVariant& value) { dataset_->setValue(index_, value); }
void Field::setAsString(const QString& value) { dataset_->setValue(index_, value); }
void Field::setAsFloat(double value) { dataset_->setValue(index_, value); }
// The value is wrapped as qlonglong so the dataset receives a 64-bit integer variant.
void Field::setAsInteger(qint64 value) { dataset_->setValue(index_, QVariant::fromValue<qlonglong>(value)); }
void Field::clear() { dataset_->setValue(index_, QVariant()); }

}  // namespace data
