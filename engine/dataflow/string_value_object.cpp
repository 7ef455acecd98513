/*
 * Holds a text and answers numeric questions by parsing it anew in getNumericValue(), with the
 * locale set at that moment; no result is cached. The long, double and boolean getters and the
 * conversion to a number all go through that one parse, so its NumberFormatError reaches their
 * callers, except where getBoolValue() recognises a word instead.
 */
#include "engine/dataflow/string_value_object.h"

#include "engine/dataflow/detail/locale_number.h"
#include "engine/dataflow/detail/names.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"

namespace corvane::dataflow {

using detail::equalsIgnoreCase;

StringValueObject::StringValueObject() : StringValueObject(std::string()) {}
StringValueObject::StringValueObject(std::string text)
    : ValueObject(STRINGTYPE), text_(std::move(text)) {}
StringValueObject::StringValueObject(std::string text, const Locale* locale)
    : StringValueObject(std::move(text)) {
  // The delegated constructor has already stored the default locale; this replaces it, also when
  // the argument is null.
  setLocale(locale);
}
// Takes the type from the other value instead of assuming STRINGTYPE, because the type is a stored
// field that can be changed.
StringValueObject::StringValueObject(Private, const StringValueObject& other)
    : ValueObject(other, other.getType()), text_(other.text_) {}

bool StringValueObject::getBoolValue() const {
  try {
    return detail::toDouble(getNumericValue()) != 0;
  } catch (const NumberFormatError&) {
    if (equalsIgnoreCase(text_, "true") || equalsIgnoreCase(text_, "yes")) return true;
    if (equalsIgnoreCase(text_, "false") || equalsIgnoreCase(text_, "no")) return false;
    // Passes on the parser's own exception when the text is neither a number nor one of the four
    // words.
    throw;
  }
}

int64_t StringValueObject::getLongValue() const { return detail::toLong(getNumericValue()); }
double StringValueObject::getDoubleValue() const { return detail::toDouble(getNumericValue()); }
std::string StringValueObject::getStringValue() const { return text_; }
std::vector<uint8_t> StringValueObject::getBinaryValue() const {
  return {text_.begin(), text_.end()};
}
ObjectValue StringValueObject::getObjectValue() const { return ObjectValue(text_); }

Number StringValueObject::getNumericValue() const {
  return detail::numericValueOfText(text_, getLocale());
}

ValueObjectPtr StringValueObject::copy() const {
  return std::make_shared<StringValueObject>(Private{}, *this);
}

bool StringValueObject::equals(const ValueObjectInterface* other) const {
  // Whatever the base rule says, any value with this text form is equal.
  return other != nullptr && (other == this || other->getStringValue() == text_);
}

ValueObjectPtr StringValueObject::convertToLowestPrecisionNumber() const {
  Number number = getNumericValue();
  std::shared_ptr<ValueObject> converted;
  if (const int64_t* integer = std::get_if<int64_t>(&number)) {
    converted = std::make_shared<LongValueObject>(*integer);
  } else if (double real = std::get<double>(number); detail::isIntegral(real)) {
    converted = std::make_shared<LongValueObject>(detail::truncateToLong(real));
  } else {
    converted = std::make_shared<DoubleValueObject>(real);
  }
  // Only the properties are carried over here; this value's timestamp, quality and colour are not.
  if (std::shared_ptr<const PropertyMap> properties = getProperties()) {
    for (const auto& [name, value] : *properties) converted->setProperty(name, value);
  }
  return converted;
}

}  // namespace corvane::dataflow
