// The generic kind: any ObjectValue, with the type code its alternative calls for ('Z', 'J',
// 'F', 'D', 's', or 'L' for other objects). Booleans and numbers convert as such, anything else
// through its text form. Immutable value; metadata as ValueObject.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class GenericValueObject : public ValueObject {
 public:
  explicit GenericValueObject(ObjectValue object);

  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  std::string getStringValue() const override;
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;

  // For copy().
  GenericValueObject(Private, const GenericValueObject& other);

 protected:
  std::string jsonValue() const override;

 private:
  ObjectValue object_;
};

}  // namespace corvane::dataflow
