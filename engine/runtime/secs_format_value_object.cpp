/*
 * The wrapped item is read in three ways. The number, boolean, long and double readers go through
 * getNumericValue, except that a boolean item answers getBoolValue directly. The string and byte
 * readers ask the item itself, and the object and JSON forms are converted afresh by plainValue on
 * each call. The constructor replaces a null item, so the readers use item_ without a check.
 */
#include "engine/runtime/secs_format_value_object.h"

#include "engine/dataflow/detail/locale_number.h"
#include "engine/runtime/item_values.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {

using dataflow::ValueObjectInterface;
using secs::FormatCode;

namespace {

secs::SecsFormatPtr orEmptyList(secs::SecsFormatPtr item) {
  return item ? std::move(item) : secs::createSecsFormat(FormatCode::List);
}

char typeOf(const secs::SecsFormat& item) {
  switch (item.formatCode()) {
    case FormatCode::I1: case FormatCode::I2: case FormatCode::I4: case FormatCode::I8:
    case FormatCode::U1: case FormatCode::U2: case FormatCode::U4: case FormatCode::U8:
      return ValueObjectInterface::LONGTYPE;
    case FormatCode::Binary:
      // A binary item of no or one byte reads as a number, one of two or more as an array.
      return item.getLength() <= 1 ? ValueObjectInterface::LONGTYPE : ValueObjectInterface::ARRAYTYPE;
    case FormatCode::Boolean: return ValueObjectInterface::BOOLEANTYPE;
    case FormatCode::F4: case FormatCode::F8: return ValueObjectInterface::DOUBLETYPE;
    case FormatCode::Ascii: return ValueObjectInterface::STRINGTYPE;
    case FormatCode::List: return ValueObjectInterface::ARRAYTYPE;
    default: return ValueObjectInterface::OBJECTTYPE;
  }
}

}  // namespace

// The base class is initialised before item_, so the type must be taken from a copy of the
// pointer; the move may come only afterwards. For a null item two empty lists are made, the first
// serving only to find the type.
SecsFormatValueObject::SecsFormatValueObject(secs::SecsFormatPtr item)
    : ValueObject(typeOf(*orEmptyList(item))), item_(orEmptyList(std::move(item))) {}

// Type and properties come from the other value, and both then point to the same item.
SecsFormatValueObject::SecsFormatValueObject(Private, const SecsFormatValueObject& other)
    : ValueObject(other, other.getType()), item_(other.item_) {}

const secs::SecsFormatPtr& SecsFormatValueObject::getSecsFormat() const { return item_; }

dataflow::Number SecsFormatValueObject::getNumericValue() const {
  switch (item_->formatCode()) {
    case FormatCode::F4:
    case FormatCode::F8:
      return item_->getDoubleValue();
    case FormatCode::Binary: {
      const auto& bytes = static_cast<const secs::SecsFormat10&>(*item_).data();
      // Only the first byte counts, as 0 to 255: bytes 0xFF 0x01 give 255, and an empty item gives
      // 0.
      return int64_t{bytes.empty() ? 0 : bytes.front()};
    }
    case FormatCode::Ascii:
    case FormatCode::TwoByteText:
      // The value's locale goes into the parsing, so it can affect how a text is read.
      return dataflow::detail::numericValueOfText(item_->getStringValue(), getLocale());
    case FormatCode::List:
      throw dataflow::detail::numberError(item_->toString(), getLocale());
    default:
      // Integers and booleans come here, as does any format not named above.
      return item_->getLongValue();
  }
}

bool SecsFormatValueObject::getBoolValue() const {
  if (item_->formatCode() == FormatCode::Boolean) return item_->getBoolValue();
  // Anything but zero is true, so the text "0" is false. A list or a text that is not a number
  // throws here, as in the other numeric readers.
  return dataflow::detail::toDouble(getNumericValue()) != 0;
}

int64_t SecsFormatValueObject::getLongValue() const {
  return dataflow::detail::toLong(getNumericValue());
}

double SecsFormatValueObject::getDoubleValue() const {
  return dataflow::detail::toDouble(getNumericValue());
}

std::string SecsFormatValueObject::getStringValue() const {
  try {
    // An item without a string form throws; readers get an empty text instead, unlike the numeric
    // readers, which let the error through.
    return item_->getStringValue();
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<uint8_t> SecsFormatValueObject::getBinaryValue() const {
  if (item_->formatCode() == FormatCode::Binary) {
    return static_cast<const secs::SecsFormat10&>(*item_).data();
  }
  const std::string text = getStringValue();
  return {text.begin(), text.end()};
}

dataflow::ObjectValue SecsFormatValueObject::getObjectValue() const {
  return plainValue()->getObjectValue();
}

dataflow::ValueObjectPtr SecsFormatValueObject::copy() const {
  return std::make_shared<SecsFormatValueObject>(Private{}, *this);
}

std::string SecsFormatValueObject::toJSON(bool includeFormatted, bool dateAsText,
                                          const std::string& dateFormat) const {
  const dataflow::ValueObjectPtr plain = plainValue();
  // The converted value has metadata of its own; without this step the JSON would show that
  // instead of this value's.
  plain->acquirePropertiesFrom(*this);
  return plain->toJSON(includeFormatted, dateAsText, dateFormat);
}

dataflow::ValueObjectPtr SecsFormatValueObject::plainValue() const {
  return convertSecsFormat(*item_);
}

}  // namespace corvane::runtime
