// SipHash-1-3 (one compression round, three finalization rounds) with 64-bit output, as the
// unpack directory's name needs it. Pure function; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::front {

uint64_t sipHash13(uint64_t key0, uint64_t key1, std::string_view bytes);

}  // namespace corvane::front
