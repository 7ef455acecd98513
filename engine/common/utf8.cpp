#include "engine/common/utf8.h"

#include <cstdint>

namespace corvane::common {
namespace {

struct Scan {
  size_t length;  // bytes examined
  bool valid;     // whether they form one well-formed sequence
};

// Reads one sequence at the start of `s`. An invalid one reports its maximal subpart (the lead
// byte and the continuation bytes that were still acceptable), which one U+FFFD replaces.
// Bounds follow the Unicode table of well-formed byte sequences.
Scan scanSequence(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return {1, true};
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return {i, false};
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < lo || b > hi) return {i, false};
    lo = 0x80;
    hi = 0xBF;
  }
  return {need, true};
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Scan scan = scanSequence(bytes);
    if (!scan.valid) return false;
    bytes.remove_prefix(scan.length);
  }
  return true;
}

std::string toLossyUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Scan scan = scanSequence(bytes);
    if (scan.valid) {
      out.append(bytes.substr(0, scan.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(scan.length);
  }
  return out;
}

}  // namespace corvane::common
