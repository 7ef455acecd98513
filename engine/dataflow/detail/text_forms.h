// Text forms shared by several value-object kinds: bytes as hex lists and Base64, and the JSON
// number texts. Stateless; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::dataflow::detail {

// "0x0a, 0xff, ..." with a line feed after the separator before every byte whose index is a
// multiple of ten; empty for no bytes.
std::string hexList(std::span<const uint8_t> bytes);

// Standard Base64 with padding.
std::string base64(std::span<const uint8_t> bytes);

// A double as a JSON number in the engine's text form; non-finite values, which JSON cannot
// hold as numbers, as their quoted names ("NaN", "Infinity", "-Infinity").
std::string jsonNumber(double value);
std::string jsonNumber(float value);

}  // namespace corvane::dataflow::detail
