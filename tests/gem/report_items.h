// Test helper: short builders of the SECS items that report messages carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/secs/secs_format.h"

namespace corvane::gem::test_support {

// Builds nested message bodies in one expression, as in L({U4(7), L({U1(3)})}); L({}) is an empty
// list, and L({U1(1)}) is a list of one item, which differs from U1(1).
inline secs::SecsFormatPtr L(std::vector<secs::SecsFormatPtr> items) {
  return std::make_shared<secs::SecsFormat00>(std::move(items));
}
inline secs::SecsFormatPtr B(std::uint8_t byte) { return std::make_shared<secs::SecsFormat10>(byte); }
// A larger argument is converted silently to the parameter's width: U1(300) would hold 44.
inline secs::SecsFormatPtr U1(std::uint8_t value) { return std::make_shared<secs::SecsFormat51>(value); }
inline secs::SecsFormatPtr U2(std::uint16_t value) { return std::make_shared<secs::SecsFormat52>(value); }
inline secs::SecsFormatPtr U4(std::uint32_t value) { return std::make_shared<secs::SecsFormat54>(value); }
inline secs::SecsFormatPtr F4(float value) { return std::make_shared<secs::SecsFormat44>(value); }
inline secs::SecsFormatPtr A(std::string text) {
  return std::make_shared<secs::SecsFormat20>(std::move(text));
}

}  // namespace corvane::gem::test_support
