/*
 * Stores a table as two parallel vectors in which one index means the same column in both;
 * addColumn() alone changes them after construction and keeps them equally long. The numeric and
 * boolean readings come from the row count, and the binary form is the bytes of the text form. A
 * table whose columns are all empty therefore reads as 0 and false.
 */
#include "engine/dataflow/two_dimensional_value_object.h"

#include <algorithm>

namespace corvane::dataflow {

TwoDimensionalValueObject::TwoDimensionalValueObject() : ValueObject(TWODTYPE) {}

TwoDimensionalValueObject::TwoDimensionalValueObject(Private, const TwoDimensionalValueObject& other)
    : ValueObject(other, other.getType()), names_(other.names_), columns_(other.columns_) {}

void TwoDimensionalValueObject::addColumn(const std::string& name, ValueObjectList values) {
  auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) {
    // Replacing keeps the column's position, so names_ stays as it is and the order in the text
    // form does not change.
    columns_[static_cast<size_t>(found - names_.begin())] = std::move(values);
    return;
  }
  names_.push_back(name);
  columns_.push_back(std::move(values));
}

// The pointer leads into columns_: a later addColumn() can invalidate it by reallocating, or
// change the list it shows by replacing that column.
const ValueObjectList* TwoDimensionalValueObject::getColumn(std::string_view name) const {
  auto found = std::find(names_.begin(), names_.end(), name);
  return found == names_.end() ? nullptr : &columns_[static_cast<size_t>(found - names_.begin())];
}

// Columns may differ in length: sizes 3 and 5 give 5 rows, so a valid row index can lie past the
// end of a shorter column. No columns give 0.
size_t TwoDimensionalValueObject::getRowCount() const {
  size_t rows = 0;
  for (const ValueObjectList& column : columns_) rows = std::max(rows, column.size());
  return rows;
}

bool TwoDimensionalValueObject::getBoolValue() const { return getRowCount() != 0; }
int64_t TwoDimensionalValueObject::getLongValue() const { return static_cast<int64_t>(getRowCount()); }
double TwoDimensionalValueObject::getDoubleValue() const { return static_cast<double>(getRowCount()); }

std::string TwoDimensionalValueObject::getStringValue() const {
  std::string out = "{";
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) out += ", ";
    out += names_[i] + "=" + ObjectValue(columns_[i]).toString();
  }
  return out + "}";
}

std::vector<uint8_t> TwoDimensionalValueObject::getBinaryValue() const {
  std::string text = getStringValue();
  return {text.begin(), text.end()};
}

ObjectValue TwoDimensionalValueObject::getObjectValue() const {
  PropertyMap columns;
  // No entry is lost to a duplicate key, since addColumn() keeps the names unique.
  for (size_t i = 0; i < names_.size(); ++i) columns.emplace(names_[i], columns_[i]);
  return ObjectValue(std::move(columns));
}

Number TwoDimensionalValueObject::getNumericValue() const { return getLongValue(); }

ValueObjectPtr TwoDimensionalValueObject::copy() const {
  return std::make_shared<TwoDimensionalValueObject>(Private{}, *this);
}

}  // namespace corvane::dataflow
