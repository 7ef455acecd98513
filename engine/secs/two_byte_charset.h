// The character sets of two-byte-character items: the SECS-II codes 1..14 with their fixed
// character sets, a process-wide registry for further codes, and conversion between UTF-8 and
// a character set through the platform's converter. Any thread; the registry is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::secs::detail {

// True for the codes SECS-II defines (1..14).
bool isStandardCharsetCode(std::uint16_t code) noexcept;

// The character-set name of a code: the fixed name for 1..14, else the registered name.
[[nodiscard]] std::optional<std::string> charsetName(std::uint16_t code);
void registerCharset(std::uint16_t code, std::string name);

// The bytes decoded to UTF-8; a byte sequence the set cannot decode becomes U+FFFD. Absent
// when the platform has no converter for the character set.
std::optional<std::string> decodeToUtf8(const std::string& charset,
                                        std::span<const std::uint8_t> bytes);
// The UTF-8 text in the character set; a character the set cannot hold becomes "?". Absent
// when the platform has no converter for the character set.
std::optional<std::vector<std::uint8_t>> encodeFromUtf8(const std::string& charset,
                                                        std::string_view text);

}  // namespace corvane::secs::detail
