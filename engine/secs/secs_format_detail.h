// Helpers shared by the item classes' implementations. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/secs/secs_exception.h"

namespace corvane::secs::detail {

// True when `length` bytes at `offset` lie inside `bytes`.
inline bool bytesPresent(std::span<const std::uint8_t> bytes, std::size_t offset,
                         std::size_t length) noexcept {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

// Throws SecsException(message) unless `length` bytes at `offset` lie inside `bytes`.
inline void requireBytes(std::span<const std::uint8_t> bytes, std::size_t offset,
                         std::size_t length, std::string_view message) {
  if (!bytesPresent(bytes, offset, length)) {
    throw SecsException(std::string(message));
  }
}

// The "Invalid array of data" failure of the kinds that take exactly one item of their class.
[[noreturn]] inline void throwInvalidArray(std::string_view className) {
  const std::string name(className);
  throw SecsException("Invalid array of data (" + name + " only accepts 1 element and it must be a " +
                      name + ")");
}

// The text without surrounding blanks, tabs and line ends.
inline std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Kept length for the setLength of texts and byte arrays: negative means none.
inline std::size_t keptLength(std::int64_t length) {
  return length <= 0 ? 0 : static_cast<std::size_t>(length);
}

}  // namespace corvane::secs::detail
