/*
 * Wraps a byte vector as a value object. The length serves as the number and being non-empty as
 * true, so the contents matter only for the text, binary, object and JSON forms and for equality.
 * getBinaryValue hands out a copy, which the caller may change freely.
 */
#include "engine/dataflow/binary_value_object.h"

#include "engine/dataflow/detail/text_forms.h"

namespace corvane::dataflow {

BinaryValueObject::BinaryValueObject(std::vector<uint8_t> bytes)
    : ValueObject(BINARYTYPE), bytes_(std::move(bytes)) {}
BinaryValueObject::BinaryValueObject(Private, const BinaryValueObject& other)
    : ValueObject(other, other.getType()), bytes_(other.bytes_) {}

std::shared_ptr<BinaryValueObject> BinaryValueObject::ofSize(size_t size) {
  return std::make_shared<BinaryValueObject>(std::vector<uint8_t>(size));
}

bool BinaryValueObject::getBoolValue() const { return !bytes_.empty(); }
// An object holding the single byte 7 has the value 1, not 7.
int64_t BinaryValueObject::getLongValue() const { return static_cast<int64_t>(bytes_.size()); }
double BinaryValueObject::getDoubleValue() const { return static_cast<double>(bytes_.size()); }
std::string BinaryValueObject::getStringValue() const { return detail::hexList(bytes_); }
std::vector<uint8_t> BinaryValueObject::getBinaryValue() const { return bytes_; }
ObjectValue BinaryValueObject::getObjectValue() const { return ObjectValue(bytes_); }
Number BinaryValueObject::getNumericValue() const { return getLongValue(); }

ValueObjectPtr BinaryValueObject::copy() const {
  return std::make_shared<BinaryValueObject>(Private{}, *this);
}

bool BinaryValueObject::equals(const ValueObjectInterface* other) const {
  if (other == this) return true;
  const auto* binary = dynamic_cast<const BinaryValueObject*>(other);
  // The cast yields null for a null pointer and for other kinds, so neither reaches the comparison
  // of bytes.
  return binary != nullptr && baseEquals(other) && binary->bytes_ == bytes_;
}

std::string BinaryValueObject::jsonValue() const {
  // The Base64 alphabet has no quote or backslash, so the text needs no JSON escaping.
  std::string out(1, '"');
  out += detail::base64(bytes_);
  out += '"';
  return out;
}

}  // namespace corvane::dataflow
