// The long kind: a 64-bit signed integer that also stands for the narrower integers, characters
// and booleans (its type code says which). Build one through the named factories so that a bool
// or a char never silently picks an integer overload. Immutable value; metadata as ValueObject.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class LongValueObject : public ValueObject {
 public:
  // Value 0 of type 'I'.
  LongValueObject();
  // Type 'J'.
  explicit LongValueObject(int64_t value);

  static std::shared_ptr<LongValueObject> ofInt(int32_t value);     // 'I'
  static std::shared_ptr<LongValueObject> ofShort(int16_t value);   // 'S'
  static std::shared_ptr<LongValueObject> ofByte(int8_t value);     // 'B'
  static std::shared_ptr<LongValueObject> ofChar(char16_t value);   // 'C'
  // 'Z': valueForTrue truncated to an integer for true, 0 for false.
  static std::shared_ptr<LongValueObject> ofBoolean(bool value);

  int64_t value() const { return value_; }

  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  std::string getStringValue() const override;
  // One byte: the value's low 8 bits.
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;
  bool equals(const ValueObjectInterface* other) const override;
  size_t hashCode() const override;

  // For the factories and copy().
  LongValueObject(Private, int64_t value, char type);
  LongValueObject(Private, const LongValueObject& other);

 protected:
  std::string jsonValue() const override;

 private:

  int64_t value_;
};

}  // namespace corvane::dataflow
