/*
 * Converts a byte array to and from its wire form and renders it as text. The vector data_ is the
 * whole value: loading methods replace it, setLength can only shorten it, and the rest read it.
 * Checks come before any change, so a rejected load or array leaves the old bytes in place.
 */
#include "engine/secs/secs_format_binary.h"

#include <charconv>
#include <cstdio>

#include "engine/secs/secs_format_detail.h"

namespace corvane::secs {
namespace {

// Hexadecimal is read as a 32-bit number and cut to its low byte, so 0x1FF gives 255, while a
// number too large for 32 bits counts as unreadable and gives 0.
std::uint8_t byteFromToken(std::string_view token) {
  token = detail::trim(token);
  if (token.starts_with("0x") || token.starts_with("0X")) {
    const std::string_view digits = token.substr(2);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The whole token must be consumed, otherwise 0x1G would pass as 1.
    const bool read = !digits.empty() && error == std::errc{} && end == digits.data() + digits.size();
    return read ? static_cast<std::uint8_t>(value) : 0;
  }
  // std::from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
  if (token.starts_with('+')) {
    token.remove_prefix(1);
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  const bool read = !token.empty() && error == std::errc{} && end == token.data() + token.size();
  // Negative numbers wrap to their two's complement byte: -1 is stored as 255 and -128 as 128.
  return read && value >= -128 && value <= 127 ? static_cast<std::uint8_t>(value) : 0;
}

std::string hexByte(std::uint8_t byte, bool leadingZero) {
  char text[8];
  std::snprintf(text, sizeof text, leadingZero ? "0x%02x" : "0x%x", byte);
  return text;
}

}  // namespace

SecsFormat10::SecsFormat10(std::string_view commaSeparatedBytes) {
  // An empty text is no bytes (the string value of an empty item), not one unreadable token.
  if (detail::trim(commaSeparatedBytes).empty()) {
    return;
  }
  while (true) {
    const auto comma = commaSeparatedBytes.find(',');
    // With no comma left, substr takes the rest. Empty tokens count as well: "1,,3" gives 1, 0, 3
    // and "1,2," gives 1, 2, 0.
    data_.push_back(byteFromToken(commaSeparatedBytes.substr(0, comma)));
    if (comma == std::string_view::npos) {
      break;
    }
    commaSeparatedBytes.remove_prefix(comma + 1);
  }
}

void SecsFormat10::encodeTo(std::vector<std::uint8_t>& out) const {
  // Tested before the header is written, so a failure appends nothing to out.
  if (data_.size() > kMaxItemLength) {
    throw SecsException(
        "SecsFormat10: Too much data for one message. Split into multiple messages and try again");
  }
  writeHeader(out, data_.size());
  out.insert(out.end(), data_.begin(), data_.end());
}

void SecsFormat10::setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        std::size_t length) {
  // Must precede subspan, whose behaviour is undefined for a range outside the span.
  detail::requireBytes(bytes, offset, length,
                       "SecsFormat10: Not enough data provided. Byte stream is to small");
  const auto data = bytes.subspan(offset, length);
  data_.assign(data.begin(), data.end());
}

void SecsFormat10::setArray(const std::optional<std::vector<SecsFormatPtr>>& items) {
  if (!items || items->empty()) {
    data_.clear();
    return;
  }
  // A null element fails the cast too and ends in the same exception as an item of another class.
  const auto* binary = items->size() == 1 ? dynamic_cast<const SecsFormat10*>(items->front().get()) : nullptr;
  if (binary == nullptr) {
    detail::throwInvalidArray("SecsFormat10");
  }
  data_ = binary->data_;
}

void SecsFormat10::setLength(std::int64_t length) {
  const std::size_t kept = detail::keptLength(length);
  if (kept < data_.size()) {
    data_.resize(kept);
  }
}

std::string SecsFormat10::getStringValue() const {
  if (data_.size() == 1) {
    return std::to_string(data_[0]);
  }
  std::string text;
  for (std::size_t i = 0; i < data_.size(); ++i) {
    if (i > 0) {
      text += ", ";
      // Breaks the line after every ten bytes, so the eleventh byte starts a new one.
      if (i % 10 == 0) {
        text += '\n';
      }
    }
    text += hexByte(data_[i], true);
  }
  return text;
}

std::string SecsFormat10::toString(int indent) const {
  std::string text = indentation(indent) + "<B";
  for (const std::uint8_t byte : data_) {
    text += ' ';
    text += hexByte(byte, false);
  }
  text += "> /* Decimal[" + std::to_string(data_.size()) + "]: ";
  constexpr std::size_t kShown = 20;
  // Only the decimal list stops after 20 bytes; the hexadecimal part and the count cover them all.
  for (std::size_t i = 0; i < data_.size() && i < kShown; ++i) {
    if (i > 0) {
      text += ", ";
    }
    text += std::to_string(data_[i]);
  }
  if (data_.size() > kShown) {
    text += ", ...";
  }
  text += " */";
  return text;
}

bool SecsFormat10::equals(const SecsFormat& other) const {
  const auto* binary = dynamic_cast<const SecsFormat10*>(&other);
  return binary != nullptr && binary->data_ == data_;
}

}  // namespace corvane::secs
