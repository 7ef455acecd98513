// The two-dimensional kind: a table of named columns, each a list of value objects; the time
// column is named "ReadingTime". Its numeric value is the number of rows (the longest column) and
// its text form lists the columns by name. Build the table before publishing it: addColumn() is
// not synchronised with readers.
#pragma once

#include <string_view>

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class TwoDimensionalValueObject : public ValueObject {
 public:
  static constexpr std::string_view TIME_COLUMN = "ReadingTime";

  TwoDimensionalValueObject();

  // Appends a column; a column of an existing name replaces it.
  void addColumn(const std::string& name, ValueObjectList values);
  const std::vector<std::string>& getColumnNames() const { return names_; }
  // Null for an unknown name.
  const ValueObjectList* getColumn(std::string_view name) const;
  size_t getRowCount() const;

  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  // "{name=[...], ...}" in column order.
  std::string getStringValue() const override;
  std::vector<uint8_t> getBinaryValue() const override;
  // The columns as a map from name to list.
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;

  // For copy().
  TwoDimensionalValueObject(Private, const TwoDimensionalValueObject& other);

 private:
  std::vector<std::string> names_;
  std::vector<ValueObjectList> columns_;
};

}  // namespace corvane::dataflow
