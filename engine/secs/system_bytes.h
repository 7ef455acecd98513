// The process-wide source of system bytes, the 32-bit number that ties a reply to its primary.
// Seeded with the low 32 bits of the start time in milliseconds, it hands out consecutive
// values. Any thread.
#pragma once

#include <cstdint>

namespace corvane::secs {

// The current value of the counter, which then moves on by one.
std::uint32_t getUniqueSystemBytes();

}  // namespace corvane::secs
