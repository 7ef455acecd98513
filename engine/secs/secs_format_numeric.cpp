#include "engine/secs/secs_format_numeric.h"

#include <log4cxx/logger.h>

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/secs/secs_format_detail.h"
#include "engine/secs/secs_number_text.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

template <class Self>
std::string className() {
  return "SecsFormat" + std::to_string(formatNumber(Self::kCode));
}

// The bits of an integer, sign-extended to 64, or the IEEE 754 pattern of a float.
template <class Value>
std::uint64_t wireBits(Value value) {
  if constexpr (std::is_same_v<Value, float>) {
    return std::bit_cast<std::uint32_t>(value);
  } else if constexpr (std::is_same_v<Value, double>) {
    return std::bit_cast<std::uint64_t>(value);
  } else {
    return static_cast<std::uint64_t>(value);
  }
}

// Saturating truncation toward zero; NaN reads 0.
std::int64_t truncatedToLong(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // 2^63 is exact as a double while the largest std::int64_t, 2^63 - 1, is not, hence >= here.
  // -2^63 still fits, hence < below. A cast outside these bounds would be undefined.
  if (value >= kLimit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value < -kLimit) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// Members are initialized in the order the class declares them, so data_ and length_ read values
// before array_ takes it over. An empty vector still makes an array, one of length 0.
template <class Self, class Value, class Marker>
NumericFormat<Self, Value, Marker>::NumericFormat(std::vector<Value> values)
    : data_(values.empty() ? Value{} : values.front()),
      length_(values.size() * kElementSize),
      array_(std::move(values)) {}

template <class Self, class Value, class Marker>
std::vector<Value> NumericFormat<Self, Value, Marker>::values() const {
  if (array_) {
    return *array_;
  }
  return length_ == 0 ? std::vector<Value>{} : std::vector<Value>{data_};
}

// Writes the value high byte first in byteCount bytes, which may be fewer or more than the type
// has. Fewer keeps the low bytes: 0x0102 in one byte is 02. More pads in front: std::int16_t -2 in
// four bytes is FF FF FF FE.
template <class Self, class Value, class Marker>
std::vector<std::uint8_t>& NumericFormat<Self, Value, Marker>::appendValue(
    std::vector<std::uint8_t>& out, Value value, std::size_t byteCount) {
  const std::uint64_t bits = wireBits(value);
  const std::uint8_t extension =
      std::is_signed_v<Value> && std::is_integral_v<Value> && value < 0 ? 0xFF : 0x00;
  for (std::size_t i = byteCount; i-- > 0;) {
    // Shifting a 64-bit value by 64 or more is undefined, so positions past the eighth byte take
    // the extension.
    out.push_back(i < sizeof(std::uint64_t) ? static_cast<std::uint8_t>(bits >> (8 * i)) : extension);
  }
  return out;
}

template <class Self, class Value, class Marker>
Value NumericFormat<Self, Value, Marker>::readValue(std::span<const std::uint8_t> bytes) {
  // Big-endian and unsigned: a short item is zero-extended.
  std::uint64_t bits = 0;
  for (const std::uint8_t byte : bytes) {
    bits = bits << 8 | byte;
  }
  if constexpr (std::is_same_v<Value, float>) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  } else if constexpr (std::is_same_v<Value, double>) {
    return std::bit_cast<double>(bits);
  } else {
    // The cast keeps the low bits, so a full-width item regains its sign: FF FE as std::int16_t is
    // -2, while a lone FF is 255.
    return static_cast<Value>(bits);
  }
}

template <class Self, class Value, class Marker>
void NumericFormat<Self, Value, Marker>::encodeTo(std::vector<std::uint8_t>& out) const {
  const std::string tooMuch =
      ": Too much data for one message. Split into multiple messages and try again";
  if (array_) {
    const std::size_t length = array_->size() * kElementSize;
    if (length > kMaxItemLength) {
      throw SecsException(className<Self>() + tooMuch);
    }
    this->writeHeader(out, length);
    for (const Value element : *array_) {
      appendValue(out, element, kElementSize);
    }
    return;
  }
  std::size_t length = length_;
  // A floating-point pattern cannot be cut or widened like an integer, so another length is
  // replaced for this encoding only; length_ stays as it was.
  if constexpr (std::is_floating_point_v<Value>) {
    if (length != 0 && length != kElementSize) {
      const std::string size = std::to_string(kElementSize);
      LOG4CXX_WARN(log4cxx::Logger::getLogger(className<Self>()),
                   "Length is not valid.  Only 0, " << size << " or multiples of " << size
                                                    << " are valid lengths.  Setting to " << size
                                                    << ".");
      length = kElementSize;
    }
  }
  if (length > kMaxItemLength) {
    throw SecsException(className<Self>() + tooMuch);
  }
  // Older equipment expects a single I1 under format code 61.
  constexpr std::uint8_t kLegacyI1Code = 061;
  // Concerns single values only, as arrays have returned above. The literal is octal, so the code
  // passed on is 49 in decimal.
  const bool legacyI1 = Self::kCode == FormatCode::I1 && SecsSettings::instance().legacyCompatibility();
  this->writeHeader(out, length, legacyI1 ? kLegacyI1Code : static_cast<std::uint8_t>(Self::kCode));
  appendValue(out, data_, length);
}

template <class Self, class Value, class Marker>
void NumericFormat<Self, Value, Marker>::setDataFromByteArray(std::span<const std::uint8_t> bytes,
                                                              std::size_t offset,
                                                              std::size_t length) {
  // The failure text is built only on failure: every received item passes here.
  if (!detail::bytesPresent(bytes, offset, length)) {
    throw SecsException(className<Self>() + ": Not enough data provided. Byte stream is to small");
  }
  const auto data = bytes.subspan(offset, length);
  if (length <= kElementSize) {
    data_ = readValue(data);
    length_ = length;
    array_.reset();
    return;
  }
  if (length % kElementSize != 0) {
    throw SecsException(std::string(Self::kLengthError));
  }
  std::vector<Value> elements;
  elements.reserve(length / kElementSize);
  for (std::size_t at = 0; at < length; at += kElementSize) {
    elements.push_back(readValue(data.subspan(at, kElementSize)));
  }
  data_ = elements.front();
  length_ = length;
  array_ = std::move(elements);
}

// A single value returns the item itself, whereas an array returns new items, so changing those
// does not touch this array.
template <class Self, class Value, class Marker>
std::vector<SecsFormatPtr> NumericFormat<Self, Value, Marker>::getArray() {
  if (!array_) {
    return {this->self()};
  }
  std::vector<SecsFormatPtr> items;
  items.reserve(array_->size());
  for (const Value element : *array_) {
    items.push_back(std::make_shared<Self>(element));
  }
  return items;
}

template <class Self, class Value, class Marker>
void NumericFormat<Self, Value, Marker>::setArray(
    const std::optional<std::vector<SecsFormatPtr>>& items) {
  // No list at all turns the item back into a single value that keeps data_; an empty list makes
  // an empty array instead.
  if (!items) {
    array_.reset();
    length_ = kElementSize;
    return;
  }
  std::vector<Value> elements;
  elements.reserve(items->size());
  // Values are collected apart from the members, so a wrong or null entry throws with the item
  // unchanged.
  for (const SecsFormatPtr& item : *items) {
    const auto* element = dynamic_cast<const Self*>(item.get());
    if (element == nullptr) {
      throw SecsException("Invalid array of data (" + className<Self>() +
                          " only accepts elements of " + className<Self>() + ")");
    }
    elements.push_back(element->data_);
  }
  data_ = elements.empty() ? Value{} : elements.front();
  length_ = elements.size() * kElementSize;
  array_ = std::move(elements);
}

template <class Self, class Value, class Marker>
void NumericFormat<Self, Value, Marker>::setLength(std::int64_t length) {
  // While array_ is set, getLength counts its elements, so a non-zero length has no effect on an
  // array.
  length_ = detail::keptLength(length);
  // The one way to make any item zero-length, arrays included.
  if (length_ == 0) {
    array_.reset();
  }
}

template <class Self, class Value, class Marker>
std::string NumericFormat<Self, Value, Marker>::getStringValue() const {
  if (zeroLength()) {
    return {};
  }
  if constexpr (std::is_floating_point_v<Value>) {
    return detail::threeDecimalText(data_);
  } else {
    return std::to_string(data_);
  }
}

template <class Self, class Value, class Marker>
std::int64_t NumericFormat<Self, Value, Marker>::getLongValue() const {
  if (zeroLength()) {
    return 0;
  }
  if constexpr (std::is_floating_point_v<Value>) {
    return truncatedToLong(data_);
  } else {
    return static_cast<std::int64_t>(data_);
  }
}

template <class Self, class Value, class Marker>
double NumericFormat<Self, Value, Marker>::getDoubleValue() const {
  if (zeroLength()) {
    return 0;
  }
  if constexpr (std::is_same_v<Value, std::uint64_t>) {
    // Goes through std::int64_t so that the result agrees with getLongValue: 2^64 - 1 gives -1
    // from both.
    return static_cast<double>(static_cast<std::int64_t>(data_));
  } else {
    return static_cast<double>(data_);
  }
}

template <class Self, class Value, class Marker>
std::string NumericFormat<Self, Value, Marker>::elementText(Value value) const {
  if constexpr (std::is_floating_point_v<Value>) {
    const SecsSettings& settings = SecsSettings::instance();
    const int precision = std::is_same_v<Value, float> ? settings.f4LogPrecision() : settings.f8LogPrecision();
    return detail::precisionGText(value, precision);
  } else {
    return std::to_string(value);
  }
}

template <class Self, class Value, class Marker>
std::string NumericFormat<Self, Value, Marker>::toString(int indent) const {
  std::string text = indentation(indent) + "<" + std::string(Self::kTag);
  if (array_) {
    // The bracket shows bytes, not elements: a SecsFormat52 array of 1 and 2 reads U2[4] 1 2.
    text += "[" + std::to_string(getLength()) + "]";
    for (const Value element : *array_) {
      text += " " + elementText(element);
    }
    return text + ">";
  }
  const Value shown = zeroLength() ? Value{} : data_;
  // An integer shows its length only when it differs from the type's size: a SecsFormat52 holding
  // 5 reads U2 5, but U2[1] 5 if it arrived in one byte.
  if (std::is_floating_point_v<Value> || length_ == kElementSize) {
    return text + " " + elementText(shown) + ">";
  }
  return text + "[" + std::to_string(length_) + "] " + elementText(shown) + ">";
}

template <class Self, class Value, class Marker>
bool NumericFormat<Self, Value, Marker>::equals(const SecsFormat& other) const {
  // The classes of the two items need not match. Doubles are used as soon as either side is
  // floating, since getIntValue would cut 2.5 to 2 and make it equal to 2.
  if (std::is_floating_point_v<Value> || dynamic_cast<const SecsFormat4x*>(&other) != nullptr) {
    return getDoubleValue() == other.getDoubleValue();
  }
  return this->getIntValue() == other.getIntValue();
}

// The header declares these same instantiations extern, so other files link against the code
// generated here; a new numeric class needs a line in both places.
template class NumericFormat<SecsFormat30, std::int64_t, SecsFormat3x>;
template class NumericFormat<SecsFormat31, std::int8_t, SecsFormat3x>;
template class NumericFormat<SecsFormat32, std::int16_t, SecsFormat3x>;
template class NumericFormat<SecsFormat34, std::int32_t, SecsFormat3x>;
template class NumericFormat<SecsFormat40, double, SecsFormat4x>;
template class NumericFormat<SecsFormat44, float, SecsFormat4x>;
template class NumericFormat<SecsFormat50, std::uint64_t, SecsFormat5x>;
template class NumericFormat<SecsFormat51, std::uint8_t, SecsFormat5x>;
template class NumericFormat<SecsFormat52, std::uint16_t, SecsFormat5x>;
template class NumericFormat<SecsFormat54, std::uint32_t, SecsFormat5x>;

}  // namespace corvane::secs
