/*
 * Wraps an ObjectValue and picks its type code once, from the alternative it holds. The integer
 * and floating-point getters both go through getNumericValue(), which reads numbers and booleans
 * directly and parses the text of anything else. The text, binary and JSON forms test the held
 * alternative themselves or use its text.
 */
#include "engine/dataflow/generic_value_object.h"

#include "engine/dataflow/detail/locale_number.h"
#include "engine/dataflow/detail/text_forms.h"

namespace corvane::dataflow {
namespace {

// Exact matches win in overload resolution, so an alternative with no overload of its own lands in
// the const auto& case as 'L' instead of being converted to a number.
struct TypeOf {
  char operator()(bool) const { return ValueObjectInterface::BOOLEANTYPE; }
  char operator()(int64_t) const { return ValueObjectInterface::LONGTYPE; }
  char operator()(float) const { return ValueObjectInterface::FLOATTYPE; }
  char operator()(double) const { return ValueObjectInterface::DOUBLETYPE; }
  char operator()(const std::string&) const { return ValueObjectInterface::STRINGTYPE; }
  char operator()(const auto&) const { return ValueObjectInterface::OBJECTTYPE; }
};

}  // namespace

// The base class is initialised before object_, so the type is read while `object` is still whole;
// only then is it moved.
GenericValueObject::GenericValueObject(ObjectValue object)
    : ValueObject(std::visit(TypeOf{}, object.variant())), object_(std::move(object)) {}
GenericValueObject::GenericValueObject(Private, const GenericValueObject& other)
    : ValueObject(other, other.getType()), object_(other.object_) {}

Number GenericValueObject::getNumericValue() const {
  if (const auto* integer = object_.getIf<int64_t>()) return *integer;
  if (const auto* single = object_.getIf<float>()) return static_cast<double>(*single);
  if (const auto* real = object_.getIf<double>()) return *real;
  // True counts as 1 here, whatever valueForTrue holds, unlike in LongValueObject::ofBoolean().
  if (const auto* flag = object_.getIf<bool>()) return int64_t{*flag ? 1 : 0};
  return detail::numericValueOfText(object_.toString(), getLocale());
}

bool GenericValueObject::getBoolValue() const {
  if (const auto* flag = object_.getIf<bool>()) return *flag;
  // The test is on the double, so 0.5 is true although it truncates to 0.
  return detail::toDouble(getNumericValue()) != 0;
}

int64_t GenericValueObject::getLongValue() const { return detail::toLong(getNumericValue()); }
double GenericValueObject::getDoubleValue() const { return detail::toDouble(getNumericValue()); }
std::string GenericValueObject::getStringValue() const { return object_.toString(); }

std::vector<uint8_t> GenericValueObject::getBinaryValue() const {
  // Only a byte vector is returned as raw bytes; a number gives the characters of its text.
  if (const auto* bytes = object_.getIf<std::vector<uint8_t>>()) return *bytes;
  std::string text = object_.toString();
  return {text.begin(), text.end()};
}

ObjectValue GenericValueObject::getObjectValue() const { return object_; }

ValueObjectPtr GenericValueObject::copy() const {
  return std::make_shared<GenericValueObject>(Private{}, *this);
}

std::string GenericValueObject::jsonValue() const {
  if (const auto* integer = object_.getIf<int64_t>()) return std::to_string(*integer);
  if (const auto* single = object_.getIf<float>()) return detail::jsonNumber(*single);
  if (const auto* real = object_.getIf<double>()) return detail::jsonNumber(*real);
  // Booleans, strings and other objects take the base class's JSON form.
  return ValueObject::jsonValue();
}

}  // namespace corvane::dataflow
