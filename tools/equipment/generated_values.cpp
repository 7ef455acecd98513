/*
 * Turns a variable's name, type number and a sequence number into a SECS item. generatedValue()
 * picks a text for the type, with wrapped() reducing integers to what the item can hold, and the
 * JSON decoder then builds the item from that text and type. The functions keep no state, so the
 * same arguments give the same value.
 */
#include "tools/equipment/generated_values.h"

#include <nlohmann/json.hpp>

#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format.h"

namespace corvane::equipment {
namespace {

using secs::FormatCode;

// The sequence wrapped into the item's range, as text.
std::string wrapped(FormatCode code, std::uint64_t sequence) {
  // Signed types wrap at half the range, so values stay non-negative: 200 becomes 72 as I1 but
  // stays 200 as U1, where 300 becomes 44.
  switch (code) {
    case FormatCode::U1: return std::to_string(sequence % 0x100);
    case FormatCode::U2: return std::to_string(sequence % 0x10000);
    case FormatCode::U4: return std::to_string(sequence % 0x100000000ULL);
    case FormatCode::I1: return std::to_string(sequence % 0x80);
    case FormatCode::I2: return std::to_string(sequence % 0x8000);
    case FormatCode::I4: return std::to_string(sequence % 0x80000000ULL);
    case FormatCode::I8: return std::to_string(sequence % 0x8000000000000000ULL);
    case FormatCode::Binary: return std::to_string(sequence % 0x100);
    default: return std::to_string(sequence);
  }
}

}  // namespace

secs::SecsFormatPtr generatedValue(const std::string& name, std::int32_t valueType, std::uint64_t sequence) {
  // A type number the engine does not know is treated as ASCII.
  const auto code = secs::formatCodeFromNumber(valueType).value_or(FormatCode::Ascii);
  std::string text;
  switch (code) {
    case FormatCode::List: return secs::createSecsFormat(FormatCode::List);
    case FormatCode::Boolean: text = sequence % 2 == 1 ? "true" : "false"; break;
    case FormatCode::Ascii:
    case FormatCode::TwoByteText: text = name + "-" + std::to_string(sequence); break;
    default: text = wrapped(code, sequence);
  }
  const auto item = [&](const std::string& value) {
    return secs::JSONEncodeDecode::decodeSecsFormat(nlohmann::json{{"value", value}, {"type", secs::formatNumber(code)}});
  };
  try {
    return item(text);
  } catch (const secs::JsonUpdateFailedException&) {
    // A name with a character an ASCII item cannot hold: the number alone still counts.
    return item(std::to_string(sequence));
  }
}

}  // namespace corvane::equipment
