/*
 * Each buffer is built under a unique_ptr and given up with release once the copy is done. The
 * delete functions put the pointer back into a unique_ptr of the same array type, so NULL is a
 * no-op.
 */
#include "src/value_object/c_buffers.h"

#include <algorithm>
#include <memory>
#include <string>

#include "src/error/error.h"

namespace corvane::front {

char* newCString(std::string_view text) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw Failure::internal("Text holds a NUL character at byte " + std::to_string(nul) +
                            " and cannot be returned as a C string");
  }
  // make_unique zeroes the array, so the extra char is already the terminator.
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), copy.get());
  return copy.release();
}

void deleteCString(char* text) noexcept { const std::unique_ptr<char[]> owned(text); }

std::uint8_t* newCBytes(std::span<const std::uint8_t> bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy.release();
}

void deleteCBytes(std::uint8_t* bytes) noexcept { const std::unique_ptr<std::uint8_t[]> owned(bytes); }

}  // namespace corvane::front
