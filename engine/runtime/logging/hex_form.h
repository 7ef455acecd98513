// The wire log's hex form of a byte block: " 00 00 00 0a" (a blank and two lower-case digits
// per byte), followed by the session type's name when the block is one whole HSMS control
// message of session id 0xFFFF, length first (" (HSMS Linktest Request)"). A block whose hex
// form would pass the logged-text limit shows its first bytes and its size instead, so a
// megabyte body costs no more log than its text form would. Stateless; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvane::runtime {

// Exactly 14 bytes: a length, session id 0xFFFF, header byte 2 zero and a non-zero SType.
bool isHsmsControlFrame(std::span<const std::uint8_t> bytes);

std::string hexForm(std::span<const std::uint8_t> bytes);
// The same, appended to `text`, for a line that has its start already.
void appendHexForm(std::string& text, std::span<const std::uint8_t> bytes);

}  // namespace corvane::runtime
