// The double kind: a double that also stands for a widened float (type 'F'). Its text form is
// the integer digits for integral values and the locale's grouped number with at most three
// fraction digits otherwise. Immutable value; metadata as ValueObject.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class DoubleValueObject : public ValueObject {
 public:
  // Value 0 with no type code (0) yet.
  DoubleValueObject();
  // Type 'D'.
  explicit DoubleValueObject(double value);
  // Type 'F'.
  static std::shared_ptr<DoubleValueObject> ofFloat(float value);

  double value() const { return value_; }

  bool getBoolValue() const override;
  // Truncated toward zero (saturating at the 64-bit limits, 0 for NaN).
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  std::string getStringValue() const override;
  // The text form's bytes.
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;
  bool equals(const ValueObjectInterface* other) const override;
  size_t hashCode() const override;

  // For the factories and copy().
  DoubleValueObject(Private, double value, char type);
  DoubleValueObject(Private, const DoubleValueObject& other);

 protected:
  std::string jsonValue() const override;

 private:

  double value_;
};

}  // namespace corvane::dataflow
