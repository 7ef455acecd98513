// Texts and byte buffers that the C interface hands to the application. Every function that
// returns one makes it here, and free_allocated_string and free_binary release it here, so the
// allocation and the release always match. The caller of new... owns the result until it hands
// it to the application; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::front {

// A new NUL-terminated copy of `text`. A text holding a NUL cannot be a C string: that is an
// internal failure (throws Failure).
char* newCString(std::string_view text);
void deleteCString(char* text) noexcept;

// A new buffer holding a copy of `bytes`; never NULL, even for no bytes, so that an empty
// result is told apart from a failed one.
std::uint8_t* newCBytes(std::span<const std::uint8_t> bytes);
void deleteCBytes(std::uint8_t* bytes) noexcept;

}  // namespace corvane::front
