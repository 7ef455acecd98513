/*
 * Converts in both directions between SECS-II items and dataflow value objects, choosing the
 * conversion by format code. convertSecsFormat reads an item, descending into lists by recursion,
 * and builds the matching value object; itemFromValue starts from a value and a wanted format and
 * builds the item. Integer targets go through checkedInteger, which refuses a number out of range
 * instead of wrapping it. A failure while an item is being built reaches the caller as
 * ORVOUpdateFailedException. No state is kept between calls.
 */
#include "engine/runtime/item_values.h"

#include <limits>

#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/binary_value_object.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/double_value_object.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"

namespace corvane::runtime {

using dataflow::ValueObjectPtr;
using secs::FormatCode;

namespace {

// Groups the eight signed and unsigned codes, so that convertSecsFormat can read them all through
// one getLongValue call ahead of its switch.
bool isInteger(FormatCode code) {
  switch (code) {
    case FormatCode::I8: case FormatCode::I1: case FormatCode::I2: case FormatCode::I4:
    case FormatCode::U8: case FormatCode::U1: case FormatCode::U2: case FormatCode::U4:
      return true;
    default:
      return false;
  }
}

// Being noreturn, it can stand as the last statement of itemFromValue, which has no return value
// to give there.
[[noreturn]] void refuse(FormatCode format, const std::string& text) {
  throw dataflow::ORVOUpdateFailedException(
      "Value \"" + text + "\" does not fit format " + std::to_string(secs::formatNumber(format)),
      dataflow::Connector::UPDATE_FAILED);
}

// Builds the integer item from whichever alternative the value's number holds, int64_t or double,
// and range-checks each in its own type. For U1 a whole 255 passes, while 256 and -1 are refused.
template <class Item>
secs::SecsFormatPtr checkedInteger(const dataflow::ValueObjectInterface& value, FormatCode format) {
  using V = typename Item::value_type;
  const dataflow::Number number = value.getNumericValue();
  if (const auto* whole = std::get_if<int64_t>(&number)) {
    if constexpr (std::is_unsigned_v<V>) {
      // The sign is tested first because the cast to uint64_t would turn -1 into a huge positive
      // number. After that the comparison is unsigned on both sides, which the U8 maximum needs as
      // it does not fit int64_t.
      if (*whole < 0 || static_cast<uint64_t>(*whole) > std::numeric_limits<V>::max()) {
        refuse(format, value.getStringValue());
      }
    } else {
      if (*whole < std::numeric_limits<V>::min() || *whole > std::numeric_limits<V>::max()) {
        refuse(format, value.getStringValue());
      }
    }
    return std::make_shared<Item>(static_cast<V>(*whole));
  }
  const double real = std::get<double>(number);
  // Compare in double: the bounds of the 64-bit kinds are exact powers of two there.
  if (!(real >= static_cast<double>(std::numeric_limits<V>::min()) &&
        real < static_cast<double>(std::numeric_limits<V>::max()) + 1.0)) {
    // The range test is written as a negated "inside", so NaN, for which every comparison is
    // false, is refused too.
    refuse(format, value.getStringValue());
  }
  // The cast drops the fraction, which is why the upper bound is max + 1 and exclusive: for U1,
  // 255.9 becomes 255 and 256.0 is refused. The lower bound is the minimum itself, so -0.5 is
  // refused for U1.
  return std::make_shared<Item>(static_cast<V>(real));
}

}  // namespace

ValueObjectPtr convertSecsFormat(const secs::SecsFormat& item) {
  const FormatCode code = item.formatCode();
  if (isInteger(code)) return std::make_shared<dataflow::LongValueObject>(item.getLongValue());
  switch (code) {
    case FormatCode::F8:
    case FormatCode::F4:
      return std::make_shared<dataflow::DoubleValueObject>(item.getDoubleValue());
    case FormatCode::Ascii:
    case FormatCode::TwoByteText:
      return std::make_shared<dataflow::StringValueObject>(item.getStringValue());
    case FormatCode::Binary: {
      const auto& bytes = static_cast<const secs::SecsFormat10&>(item).data();
      // Exactly one byte becomes a number; an empty item, like one of several bytes, stays a
      // binary value.
      if (bytes.size() == 1) return std::make_shared<dataflow::LongValueObject>(int64_t{bytes[0]});
      return std::make_shared<dataflow::BinaryValueObject>(bytes);
    }
    case FormatCode::Boolean:
      return std::make_shared<dataflow::LongValueObject>(int64_t{item.getBoolValue() ? 1 : 0});
    case FormatCode::List: {
      auto array = std::make_shared<dataflow::ArrayValueObject>();
      for (const auto& element : static_cast<const secs::SecsFormat00&>(item).elements()) {
        // Nested lists become nested arrays in the same element order, with one level of recursion
        // for each level of nesting.
        array->add(convertSecsFormat(*element));
      }
      return array;
    }
    default:
      return std::make_shared<dataflow::StringValueObject>(item.toString());
  }
}

std::string bytesText(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ", ";
    // The index counts from 0, so 25 bytes get line feeds in front of indexes 10 and 20. Empty
    // input gives an empty text.
    if (i > 0 && i % 10 == 0) text += '\n';
    text += std::to_string(bytes[i]);
  }
  return text;
}

// The switch has no default: a format without a case leaves the try block and is refused at the
// end. Only the integer formats are range-checked here; the others rely on the value's own getters
// and the item's constructor.
secs::SecsFormatPtr itemFromValue(FormatCode format, const dataflow::ValueObjectInterface& value) {
  try {
    switch (format) {
      case FormatCode::I8: return checkedInteger<secs::SecsFormat30>(value, format);
      case FormatCode::I1: return checkedInteger<secs::SecsFormat31>(value, format);
      case FormatCode::I2: return checkedInteger<secs::SecsFormat32>(value, format);
      case FormatCode::I4: return checkedInteger<secs::SecsFormat34>(value, format);
      case FormatCode::U8: return checkedInteger<secs::SecsFormat50>(value, format);
      case FormatCode::U1: return checkedInteger<secs::SecsFormat51>(value, format);
      case FormatCode::U2: return checkedInteger<secs::SecsFormat52>(value, format);
      case FormatCode::U4: return checkedInteger<secs::SecsFormat54>(value, format);
      case FormatCode::F8: return std::make_shared<secs::SecsFormat40>(value.getDoubleValue());
      case FormatCode::F4: return std::make_shared<secs::SecsFormat44>(value.getDoubleValue());
      case FormatCode::Ascii: return std::make_shared<secs::SecsFormat20>(value.getStringValue());
      case FormatCode::Jis8: return std::make_shared<secs::SecsFormat21>(value.getStringValue());
      case FormatCode::TwoByteText: return std::make_shared<secs::SecsFormat22>(value.getStringValue());
      case FormatCode::Binary: return std::make_shared<secs::SecsFormat10>(value.getBinaryValue());
      case FormatCode::Boolean: return std::make_shared<secs::SecsFormat11>(value.getBoolValue());
      case FormatCode::List: return secs::JSONEncodeDecode::decodeSecsFormat00(value.getStringValue());
    }
  } catch (const dataflow::ORVOUpdateFailedException&) {
    // Passed on untouched and caught ahead of std::exception, so the text that refuse composed
    // reaches the caller as it was.
    throw;
  } catch (const std::exception& error) {
    throw dataflow::ORVOUpdateFailedException(error.what(), dataflow::Connector::UPDATE_FAILED);
  }
  refuse(format, value.getStringValue());
}

}  // namespace corvane::runtime
