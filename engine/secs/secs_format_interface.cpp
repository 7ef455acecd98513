/*
 * Supplies what the item classes share: the header writer, the setting for the number of length
 * bytes, the lookup of format numbers and access to an item as a shared pointer. A concrete
 * encodeTo calls writeHeader and then appends its data.
 */
#include "engine/secs/secs_format_interface.h"

#include <stdexcept>

#include "engine/secs/secs_exception.h"

namespace corvane::secs {

// The number is the octal code read as decimal digits, so a cast would be wrong: 54 stands for
// octal 054, which is 44.
std::optional<FormatCode> formatCodeFromNumber(int number) noexcept {
  switch (number) {
    case 0: return FormatCode::List;
    case 10: return FormatCode::Binary;
    case 11: return FormatCode::Boolean;
    case 20: return FormatCode::Ascii;
    case 22: return FormatCode::TwoByteText;
    case 30: return FormatCode::I8;
    case 31: return FormatCode::I1;
    case 32: return FormatCode::I2;
    case 34: return FormatCode::I4;
    case 40: return FormatCode::F8;
    case 44: return FormatCode::F4;
    case 50: return FormatCode::U8;
    case 51: return FormatCode::U1;
    case 52: return FormatCode::U2;
    case 54: return FormatCode::U4;
    default: return std::nullopt;
  }
}

std::string indentation(int indent) {
  std::string text;
  for (int i = 0; i < indent; ++i) {
    text += indentCharacters;
  }
  return text;
}

std::vector<std::uint8_t> SecsFormat::getFormattedBytes() const {
  std::vector<std::uint8_t> bytes;
  encodeTo(bytes);
  return bytes;
}

void SecsFormat::setNumberOfLengthBytes(int count) {
  // Whether the count suits the length is left to writeHeader, since the length can still change.
  if (count != -1 && (count < 1 || count > 3)) {
    throw std::invalid_argument("Invalid number of length bytes " + std::to_string(count));
  }
  numberOfLengthBytes_ = count;
}

void SecsFormat::writeHeader(std::vector<std::uint8_t>& out, std::size_t length) const {
  writeHeader(out, length, static_cast<std::uint8_t>(formatCode()));
}

void SecsFormat::writeHeader(std::vector<std::uint8_t>& out, std::size_t length,
                             std::uint8_t octalCode) const {
  int count = getNumberOfLengthBytes();
  if (count == -1) {
    // Takes the fewest bytes that fit: 255 needs 1, 256 needs 2 and 65536 needs 3.
    count = length < 0x100 ? 1 : (length < 0x10000 ? 2 : 3);
  }
  // Catches a forced count that is too small (300 >> 8 is 1) and an automatic length beyond three
  // bytes, before anything is appended.
  if (length >> (8 * count) != 0) {
    throw SecsException("Specified number of length bytes cannot accomodate the requested length");
  }
  // The code fills the upper six bits and the count the lower two: U4 with two length bytes gives
  // 0xB2.
  out.push_back(static_cast<std::uint8_t>(octalCode << 2 | count));
  // Most significant byte first: length 300 in two bytes is 0x01, 0x2C.
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(length >> shift));
  }
}

SecsFormatPtr SecsFormat::self() {
  // Empty for an item on the stack, which is why a clone is returned then.
  if (SecsFormatPtr owner = weak_from_this().lock()) {
    return owner;
  }
  return clone();
}

}  // namespace corvane::secs
