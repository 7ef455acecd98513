// The project's creation-date resource: eight bytes, big-endian milliseconds since 1970, fixed
// when the library was configured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "deploy/GEMHost/creation_date.h"

namespace corvane::deploy::GEMHost {
namespace {

TEST(CreationDate, IsTheConfigureTimeAsEightBigEndianBytes) {
  const std::string bytes = creationDateResource();
  ASSERT_EQ(bytes.size(), 8U);
  std::uint64_t millis = 0;
  for (const char byte : bytes) millis = (millis << 8) | static_cast<std::uint8_t>(byte);
  EXPECT_EQ(static_cast<std::int64_t>(millis), creationDateMillis());
  // Configured this year or later, and not in the future.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  EXPECT_GT(creationDateMillis(), 1'767'225'600'000);  // 2026-01-01
  EXPECT_LE(creationDateMillis(), now.count());
}

}  // namespace
}  // namespace corvane::deploy::GEMHost
