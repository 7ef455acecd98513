// A display colour carried by value objects. A plain value: copy it freely, from any thread.
#pragma once

#include <cstdint>

namespace corvane::dataflow {

struct Color {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  // The opaque ARGB word (alpha 255 in the top byte) that the JSON form writes as "color".
  int32_t getRGB() const {
    return static_cast<int32_t>(0xFF000000u | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue);
  }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace corvane::dataflow
