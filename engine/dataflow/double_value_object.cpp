/*
 * Keeps one double and derives the other forms from it: the integer, the text, the bytes of that
 * text and the JSON number. The type code fixed at construction decides whether the object and
 * JSON forms narrow back to float. New values go through the private-tag constructor that takes a
 * type; copy() uses the other one, which also hands the source to the base class.
 */
#include "engine/dataflow/double_value_object.h"

#include "engine/dataflow/detail/locale_number.h"
#include "engine/dataflow/detail/text_forms.h"

namespace corvane::dataflow {

DoubleValueObject::DoubleValueObject() : DoubleValueObject(Private{}, 0.0, '\0') {}
DoubleValueObject::DoubleValueObject(double value) : DoubleValueObject(Private{}, value, DOUBLETYPE) {}
DoubleValueObject::DoubleValueObject(Private, double value, char type)
    : ValueObject(type), value_(value) {}
DoubleValueObject::DoubleValueObject(Private, const DoubleValueObject& other)
    : ValueObject(other, other.getType()), value_(other.value_) {}

std::shared_ptr<DoubleValueObject> DoubleValueObject::ofFloat(float value) {
  // Widening a float to double is exact, so the later narrowing in getObjectValue() gives back the
  // same float.
  return std::make_shared<DoubleValueObject>(Private{}, value, FLOATTYPE);
}

bool DoubleValueObject::getBoolValue() const { return value_ != 0; }
int64_t DoubleValueObject::getLongValue() const { return detail::truncateToLong(value_); }
double DoubleValueObject::getDoubleValue() const { return value_; }

std::string DoubleValueObject::getStringValue() const {
  // Integral values skip the locale, so 1234.0 gives "1234" while 1234.5 gives "1,234.5" in
  // English.
  if (detail::isIntegral(value_)) return std::to_string(detail::truncateToLong(value_));
  const Locale* locale = getLocale();
  return detail::formatGrouped(value_, locale != nullptr ? *locale : *Locale::getDefault());
}

std::vector<uint8_t> DoubleValueObject::getBinaryValue() const {
  std::string text = getStringValue();
  return {text.begin(), text.end()};
}

ObjectValue DoubleValueObject::getObjectValue() const {
  if (getType() == FLOATTYPE) return ObjectValue(static_cast<float>(value_));
  return ObjectValue(value_);
}

Number DoubleValueObject::getNumericValue() const { return value_; }

ValueObjectPtr DoubleValueObject::copy() const {
  return std::make_shared<DoubleValueObject>(Private{}, *this);
}

bool DoubleValueObject::equals(const ValueObjectInterface* other) const {
  if (!baseEquals(other)) return false;
  try {
    // NaN equals nothing here, not even its own copy.
    return detail::toDouble(other->getNumericValue()) == value_;
  } catch (const NumberFormatError&) {
    return false;
  }
}

size_t DoubleValueObject::hashCode() const { return std::hash<double>{}(value_); }

std::string DoubleValueObject::jsonValue() const {
  // The stored double of 0.1f is 0.10000000149011612, so it is narrowed before its digits are
  // written.
  if (getType() == FLOATTYPE) return detail::jsonNumber(static_cast<float>(value_));
  return detail::jsonNumber(value_);
}

}  // namespace corvane::dataflow
