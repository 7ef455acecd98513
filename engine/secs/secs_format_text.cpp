/*
 * Turns text items into message bytes and back, and reads numbers out of their text. The three
 * item classes keep their content in the shared string data_: setDataFromByteArray and setArray
 * fill it, setLength cuts or pads it, and encodeTo writes a header followed by the content. The
 * first two classes copy bytes as they are, while SecsFormat22 holds UTF-8 and converts through
 * its character set on the way in and out. The size limit is checked on encoding, not when text is
 * stored, so an overlong text fails only when it is sent.
 */
#include "engine/secs/secs_format_text.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <limits>

#include "engine/secs/secs_format_detail.h"
#include "engine/secs/secs_format_numeric.h"
#include "engine/secs/secs_number_text.h"
#include "engine/secs/two_byte_charset.h"

namespace corvane::secs {
namespace {

// Shared by three failures of SecsFormat22: a received code with no character set, bytes that do
// not decode, and text that does not encode.
constexpr std::string_view kUnknownEncoding = "Secs Unicode error: Unknown Encoding.";

void logConversionError(std::string_view getter, std::string_view className) {
  LOG4CXX_ERROR(log4cxx::Logger::getLogger(std::string(className)),
                "LOSS OF PRECISION ERROR IN " << std::string(getter) << " from "
                                              << std::string(className) << " conversion");
}

// The limits of Integer go to the parser, so the width of the getter decides which numbers are
// accepted. Empty text gives 0 without a log entry; other text that yields no value gives 0 and is
// logged under the getter's name.
template <class Integer>
Integer textToInteger(const std::string& text, std::string_view getter, std::string_view className) {
  const auto value = detail::parseDecimalInteger(text, std::numeric_limits<Integer>::min(),
                                                 std::numeric_limits<Integer>::max());
  if (!value) {
    if (!text.empty()) {
      logConversionError(getter, className);
    }
    return 0;
  }
  return static_cast<Integer>(*value);
}

double textToDouble(const std::string& text, std::string_view getter, std::string_view className) {
  const auto value = detail::parseDecimalNumber(text);
  if (!value) {
    if (!text.empty()) {
      logConversionError(getter, className);
    }
    return 0;
  }
  return *value;
}

// The length is in encoded bytes, not characters; 16777215 is the most that three length bytes can
// express.
void checkTextLength(std::size_t length) {
  if (length > kMaxItemLength) {
    throw SecsException("String too long, exceeds 16777215 characters in length");
  }
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In C3 A9 (é), C3 masks to C0
// and starts the character, while A9 masks to 80 and continues it.
bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Used by the constructors, which take standard codes only; a code known solely through
// registerEncoding is refused here but accepted by setDataFromByteArray.
std::string charsetOf(std::uint16_t code) {
  if (!detail::isStandardCharsetCode(code)) {
    throw SecsException("Invalid encoding code");
  }
  return *detail::charsetName(code);
}

std::string decodeOrThrow(const std::string& charset, std::span<const std::uint8_t> bytes) {
  auto text = detail::decodeToUtf8(charset, bytes);
  if (!text) {
    throw SecsException(std::string(kUnknownEncoding));
  }
  return std::move(*text);
}

}  // namespace

// ---- TextFormat ----

std::int64_t TextFormat::getLongValue() const {
  return textToInteger<std::int64_t>(data_, "getLongValue", className());
}
std::int32_t TextFormat::getIntValue() const {
  return textToInteger<std::int32_t>(data_, "getIntValue", className());
}
std::int16_t TextFormat::getShortValue() const {
  return textToInteger<std::int16_t>(data_, "getShortValue", className());
}
std::int8_t TextFormat::getByteValue() const {
  return textToInteger<std::int8_t>(data_, "getByteValue", className());
}
double TextFormat::getDoubleValue() const { return textToDouble(data_, "getDoubleValue", className()); }
// Parses as double first and narrows afterwards, so a number beyond the float range becomes an
// infinity and is not logged as an error.
float TextFormat::getFloatValue() const {
  return detail::convertValue<float>(textToDouble(data_, "getFloatValue", className()));
}

std::string TextFormat::toString(int indent) const { return indentation(indent) + "<A '" + data_ + "'>"; }

// ---- SecsFormat20 ----

void SecsFormat20::encodeTo(std::vector<std::uint8_t>& out) const {
  // Checked before the header is written, so a refused text leaves nothing in out.
  checkTextLength(data_.size());
  writeHeader(out, data_.size());
  out.insert(out.end(), data_.begin(), data_.end());
}

void SecsFormat20::setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        std::size_t length) {
  // Must come before subspan, whose behaviour is undefined for a range outside the bytes.
  detail::requireBytes(bytes, offset, length,
                       "SecsASCII error: byte stream is smaller then offset+length");
  const auto data = bytes.subspan(offset, length);
  data_.assign(data.begin(), data.end());
}

// Accepts at most one item, which must be of this same class; its text is copied but this item's
// justification stays. A null pointer fails the cast and is rejected like a wrong kind.
void SecsFormat20::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  if (!items || items->empty()) {
    data_.clear();
    return;
  }
  const auto* text = items->size() == 1 ? dynamic_cast<const SecsFormat20*>(items->front().get()) : nullptr;
  if (text == nullptr) {
    detail::throwInvalidArray("SecsFormat20");
  }
  data_ = text->data_;
}

// Justification matters only when the text grows: "AB" set to 4 becomes "AB" plus two spaces, or
// two spaces plus "AB" when right-justified. Shortening drops the end in both cases, so "ABCD" set
// to 2 is "AB".
void SecsFormat20::setLength(std::int64_t length) {
  const std::size_t wanted = detail::keptLength(length);
  if (wanted <= data_.size()) {
    data_.resize(wanted);
  } else if (justification_ == Justification::RIGHT_JUSTIFY) {
    data_.insert(0, wanted - data_.size(), ' ');
  } else {
    data_.append(wanted - data_.size(), ' ');
  }
}

bool SecsFormat20::equals(const SecsFormat& other) const {
  const auto* text = dynamic_cast<const SecsFormat20*>(&other);
  return text != nullptr && text->data_ == data_;
}

// ---- SecsFormat21 ----

void SecsFormat21::encodeTo(std::vector<std::uint8_t>& out) const {
  checkTextLength(data_.size());
  writeHeader(out, data_.size());
  out.insert(out.end(), data_.begin(), data_.end());
}

void SecsFormat21::setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        std::size_t length) {
  detail::requireBytes(bytes, offset, length, "SecsJIS8 error: byte stream is smaller then offset+length");
  const auto data = bytes.subspan(offset, length);
  data_.assign(data.begin(), data.end());
}

void SecsFormat21::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  if (!items || items->empty()) {
    data_.clear();
    return;
  }
  const auto* text = items->size() == 1 ? dynamic_cast<const SecsFormat21*>(items->front().get()) : nullptr;
  if (text == nullptr) {
    detail::throwInvalidArray("SecsFormat21");
  }
  data_ = text->data_;
}

void SecsFormat21::setLength(std::int64_t length) {
  // Only ever shortens; without the minimum, resize would fill a longer length with zero bytes.
  data_.resize(std::min(detail::keptLength(length), data_.size()));
}

std::string SecsFormat21::toString(int indent) const { return indentation(indent) + "<J '" + data_ + "'>"; }

bool SecsFormat21::equals(const SecsFormat& other) const {
  const auto* text = dynamic_cast<const SecsFormat21*>(&other);
  return text != nullptr && text->data_ == data_;
}

// ---- SecsFormat22 ----

SecsFormat22::SecsFormat22(std::string text, std::uint16_t encodingCode)
    : TextFormat(std::move(text)), encodingCode_(encodingCode), encoding_(charsetOf(encodingCode)) {}

SecsFormat22::SecsFormat22(std::span<const std::uint8_t> encodedText, std::uint16_t encodingCode)
    : encodingCode_(encodingCode), encoding_(charsetOf(encodingCode)) {
  data_ = decodeOrThrow(encoding_, encodedText);
}

void SecsFormat22::registerEncoding(std::uint16_t code, std::string charsetName) {
  detail::registerCharset(code, std::move(charsetName));
}

void SecsFormat22::encodeTo(std::vector<std::uint8_t>& out) const {
  // An empty text is a zero-length item, like an empty item of every other kind.
  if (data_.empty()) {
    writeHeader(out, 0);
    return;
  }
  // Encoded before the header because the header needs the converted size, which can differ from
  // the size of data_.
  const auto encoded = detail::encodeFromUtf8(encoding_, data_);
  if (!encoded) {
    throw SecsException(std::string(kUnknownEncoding));
  }
  // The two code bytes count towards the item length, leaving 16777213 for the text. "A" with code
  // 2 has length 3 and the body 00 02 41.
  checkTextLength(encoded->size() + 2);
  writeHeader(out, encoded->size() + 2);
  out.push_back(static_cast<std::uint8_t>(encodingCode_ >> 8));
  out.push_back(static_cast<std::uint8_t>(encodingCode_));
  out.insert(out.end(), encoded->begin(), encoded->end());
}

void SecsFormat22::setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        std::size_t length) {
  constexpr std::string_view kShort = "Secs Unicode error: byte stream is smaller then offset+length";
  detail::requireBytes(bytes, offset, length, kShort);
  // Clears the text only; the previous encoding code and name stay in force.
  if (length == 0) {
    data_.clear();
    return;
  }
  if (length < 2) {
    throw SecsException(std::string(kShort));
  }
  const auto data = bytes.subspan(offset, length);
  // The code arrives high byte first, matching encodeTo: 00 08 gives 8.
  const auto code = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const auto charset = detail::charsetName(code);
  if (!charset) {
    throw SecsException(std::string(kUnknownEncoding));
  }
  // Decoding may throw, so it runs before the code and name are replaced; a failed read leaves the
  // item as it was.
  data_ = decodeOrThrow(*charset, data.subspan(2));
  encodingCode_ = code;
  encoding_ = *charset;
}

void SecsFormat22::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  if (!items || items->empty()) {
    data_.clear();
    return;
  }
  const auto* text = items->size() == 1 ? dynamic_cast<const SecsFormat22*>(items->front().get()) : nullptr;
  if (text == nullptr) {
    detail::throwInvalidArray("SecsFormat22");
  }
  data_ = text->data_;
  // Code and name move together, since encodeTo writes the code but converts by the name.
  encodingCode_ = text->encodingCode_;
  encoding_ = text->encoding_;
}

std::size_t SecsFormat22::getLength() const {
  std::size_t characters = 0;
  for (const char c : data_) {
    characters += isUtf8Continuation(c) ? 0 : 1;
  }
  return characters;
}

// Counts characters, never splits one, and does not pad. For "aé" (61 C3 A9), length 1 stops at C3
// and keeps "a"; length 2 takes C3, and A9 still follows although remaining is 0. The loop
// condition lets a starting byte in only while remaining is above 0, so the decrement cannot wrap.
void SecsFormat22::setLength(std::int64_t length) {
  std::size_t remaining = detail::keptLength(length);
  std::size_t end = 0;
  while (end < data_.size() && (remaining > 0 || isUtf8Continuation(data_[end]))) {
    if (!isUtf8Continuation(data_[end])) {
      --remaining;
    }
    ++end;
  }
  data_.resize(end);
}

// Compares the UTF-8 text alone: items with equal text but different encoding codes are equal,
// though their encoded bytes differ.
bool SecsFormat22::equals(const SecsFormat& other) const {
  const auto* text = dynamic_cast<const SecsFormat22*>(&other);
  return text != nullptr && text->data_ == data_;
}

}  // namespace corvane::secs
