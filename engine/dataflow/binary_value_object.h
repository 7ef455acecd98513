// The binary kind: a byte array, taken over (moved in) at construction. Its numeric value is its
// length. Immutable value; metadata as ValueObject.
#pragma once

#include "engine/dataflow/value_object_base.h"

namespace corvane::dataflow {

class BinaryValueObject : public ValueObject {
 public:
  explicit BinaryValueObject(std::vector<uint8_t> bytes);
  // `size` zero bytes.
  static std::shared_ptr<BinaryValueObject> ofSize(size_t size);

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  bool getBoolValue() const override;
  int64_t getLongValue() const override;
  double getDoubleValue() const override;
  // "0x01, 0x02, ..." with a line feed after the separator before every tenth byte.
  std::string getStringValue() const override;
  std::vector<uint8_t> getBinaryValue() const override;
  ObjectValue getObjectValue() const override;
  Number getNumericValue() const override;
  ValueObjectPtr copy() const override;
  // The same kind with the same bytes, and equal properties.
  bool equals(const ValueObjectInterface* other) const override;

  // For copy().
  BinaryValueObject(Private, const BinaryValueObject& other);

 protected:
  // The bytes in Base64 between quotes.
  std::string jsonValue() const override;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace corvane::dataflow
