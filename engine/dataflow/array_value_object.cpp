/*
 * Holds an ordered list of shared value objects and derives its scalar forms from the list itself:
 * the element count serves as the number, and being non-empty as true. Text, object form and
 * equality go through ObjectValue, while bytes and JSON are built element by element. Changes of
 * quality and time-to-live are passed on to the elements, so other holders of those elements see
 * them too.
 */
#include "engine/dataflow/array_value_object.h"

#include <stdexcept>

namespace corvane::dataflow {

ArrayValueObject::ArrayValueObject() : ValueObject(ARRAYTYPE) {}

// Routes each element through add(), so a null element throws and the last one sets the type code.
ArrayValueObject::ArrayValueObject(ValueObjectList elements) : ArrayValueObject() {
  elements_.reserve(elements.size());
  for (ValueObjectPtr& element : elements) add(std::move(element));
}

ArrayValueObject::ArrayValueObject(Private, const ArrayValueObject& other)
    : ValueObject(other, other.getType()), elementType_(other.elementType_) {
  elements_.reserve(other.elements_.size());
  // Elements are copied rather than shared, so a later setQuality or setTTL on the copy leaves the
  // original's elements alone.
  for (const ValueObjectPtr& element : other.elements_) elements_.push_back(element->copy());
}

void ArrayValueObject::add(ValueObjectPtr element) {
  if (!element) throw std::invalid_argument("an array element must be a value object");
  // In a mixed list the last type wins; equal types are not required.
  elementType_ = element->getType();
  elements_.push_back(std::move(element));
}

bool ArrayValueObject::getBoolValue() const { return !elements_.empty(); }
int64_t ArrayValueObject::getLongValue() const { return static_cast<int64_t>(elements_.size()); }
double ArrayValueObject::getDoubleValue() const { return static_cast<double>(elements_.size()); }

std::string ArrayValueObject::getStringValue() const { return ObjectValue(elements_).toString(); }

std::vector<uint8_t> ArrayValueObject::getBinaryValue() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(elements_.size());
  for (const ValueObjectPtr& element : elements_) {
    // The cast keeps the low eight bits, so a byte value of -1 becomes 0xFF.
    bytes.push_back(static_cast<uint8_t>(element->getByteValue()));
  }
  return bytes;
}

ObjectValue ArrayValueObject::getObjectValue() const { return ObjectValue(elements_); }
Number ArrayValueObject::getNumericValue() const { return getLongValue(); }

ValueObjectPtr ArrayValueObject::copy() const {
  return std::make_shared<ArrayValueObject>(Private{}, *this);
}

bool ArrayValueObject::equals(const ValueObjectInterface* other) const {
  if (other == this) return true;
  const auto* array = dynamic_cast<const ArrayValueObject*>(other);
  return array != nullptr && ObjectValue(elements_) == ObjectValue(array->elements_);
}

void ArrayValueObject::setQuality(int32_t quality) {
  ValueObject::setQuality(quality);
  for (const ValueObjectPtr& element : elements_) {
    // Raises smaller numbers only: with quality 500, an element at 0 becomes 500 and one at 1600
    // stays.
    if (element->getQuality() < quality) element->setQuality(quality);
  }
}

void ArrayValueObject::setTTL(int32_t ttl) {
  ValueObject::setTTL(ttl);
  for (const ValueObjectPtr& element : elements_) element->setTTL(ttl);
}

std::string ArrayValueObject::toJSON(bool includeFormatted, bool dateAsText,
                                     const std::string& dateFormat) const {
  std::string value = "[";
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (i > 0) value += ',';
    value += elements_[i]->toJSON(includeFormatted, dateAsText, dateFormat);
  }
  value += ']';
  return jsonDocument(value, nullptr, dateAsText, dateFormat);
}

}  // namespace corvane::dataflow
