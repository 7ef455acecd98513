/*
 * Keeps an integer of any width in 64 bits, with the type code remembering what it was made from.
 * The factories widen the value and set the code, and getObjectValue() uses the code to narrow it
 * back. The numeric, text and JSON forms ignore the code, so characters and booleans appear there
 * as plain numbers.
 */
#include "engine/dataflow/long_value_object.h"

#include "engine/dataflow/detail/locale_number.h"

namespace corvane::dataflow {

LongValueObject::LongValueObject() : LongValueObject(Private{}, 0, INTTYPE) {}
LongValueObject::LongValueObject(int64_t value) : LongValueObject(Private{}, value, LONGTYPE) {}
LongValueObject::LongValueObject(Private, int64_t value, char type)
    : ValueObject(type), value_(value) {}
LongValueObject::LongValueObject(Private, const LongValueObject& other)
    : ValueObject(other, other.getType()), value_(other.value_) {}

std::shared_ptr<LongValueObject> LongValueObject::ofInt(int32_t value) {
  return std::make_shared<LongValueObject>(Private{}, value, INTTYPE);
}
std::shared_ptr<LongValueObject> LongValueObject::ofShort(int16_t value) {
  return std::make_shared<LongValueObject>(Private{}, value, SHORTTYPE);
}
std::shared_ptr<LongValueObject> LongValueObject::ofByte(int8_t value) {
  return std::make_shared<LongValueObject>(Private{}, value, BYTETYPE);
}
std::shared_ptr<LongValueObject> LongValueObject::ofChar(char16_t value) {
  return std::make_shared<LongValueObject>(Private{}, value, CHARTYPE);
}
std::shared_ptr<LongValueObject> LongValueObject::ofBoolean(bool value) {
  // valueForTrue is read once, at creation, so changing it later leaves existing objects alone.
  // With -1.0 set, true is stored as -1. Relaxed order is enough because no other data depends on
  // this read.
  int64_t stored = value ? detail::truncateToLong(valueForTrue.load(std::memory_order_relaxed)) : 0;
  return std::make_shared<LongValueObject>(Private{}, stored, BOOLEANTYPE);
}

bool LongValueObject::getBoolValue() const { return value_ != 0; }
int64_t LongValueObject::getLongValue() const { return value_; }
double LongValueObject::getDoubleValue() const { return static_cast<double>(value_); }
std::string LongValueObject::getStringValue() const { return std::to_string(value_); }
std::vector<uint8_t> LongValueObject::getBinaryValue() const {
  // The cast keeps the value modulo 256: 300 gives 44 and -1 gives 255.
  return {static_cast<uint8_t>(value_)};
}

ObjectValue LongValueObject::getObjectValue() const {
  // The narrowing casts lose nothing for objects from the factories, whose parameters already have
  // these widths. A boolean is true for any nonzero value, because true need not be stored as 1.
  switch (getType()) {
    case CHARTYPE: return ObjectValue::ofChar(static_cast<char16_t>(value_));
    case BOOLEANTYPE: return ObjectValue(value_ != 0);
    case BYTETYPE: return ObjectValue(static_cast<int8_t>(value_));
    case SHORTTYPE: return ObjectValue(static_cast<int16_t>(value_));
    case INTTYPE: return ObjectValue(static_cast<int32_t>(value_));
    default: return ObjectValue(value_);
  }
}

Number LongValueObject::getNumericValue() const { return value_; }

ValueObjectPtr LongValueObject::copy() const {
  return std::make_shared<LongValueObject>(Private{}, *this);
}

bool LongValueObject::equals(const ValueObjectInterface* other) const {
  if (!baseEquals(other)) return false;
  try {
    Number theirs = other->getNumericValue();
    // Two integers compare exactly, without passing through double, which cannot hold every 64-bit
    // value.
    if (const int64_t* integer = std::get_if<int64_t>(&theirs)) return *integer == value_;
    // Against a double, this value is rounded first: 9007199254740993 becomes 9007199254740992.0
    // and equals that double.
    return std::get<double>(theirs) == static_cast<double>(value_);
  } catch (const NumberFormatError&) {
    // Another object whose content does not read as a number is unequal, not an error.
    return false;
  }
}

size_t LongValueObject::hashCode() const { return std::hash<int64_t>{}(value_); }

std::string LongValueObject::jsonValue() const { return std::to_string(value_); }

}  // namespace corvane::dataflow
