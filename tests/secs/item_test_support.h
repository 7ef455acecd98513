// Shared helpers of the item tests: byte-string literals and a fixture that puts the
// process-wide item settings back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/secs/secs_settings.h"

namespace corvane::secs::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::initializer_list<int> values) {
  Bytes result;
  for (const int value : values) {
    result.push_back(static_cast<std::uint8_t>(value));
  }
  return result;
}

inline Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class SettingsRestored : public ::testing::Test {
 protected:
  void TearDown() override { SecsSettings::instance().reset(); }
};

}  // namespace corvane::secs::testing
