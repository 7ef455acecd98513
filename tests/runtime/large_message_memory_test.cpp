// A 16 MB event report leaves no trace: once the next small report has replaced its values, the
// process's resident size is back near where it was, so nothing on the way (read buffers, a kept
// message, its text forms) holds on to a copy of it.
#include <gtest/gtest.h>

#include "tests/runtime/gem_host_fixture.h"
#include "tests/support/resident_memory.h"

namespace corvane::runtime::test {
namespace {

constexpr std::size_t kLargeText = 16'000'000;

using corvane::test::residentBytes;

secs::SecsFormatPtr event1(std::uint32_t temp, std::string state) {
  return l({u4(7), u4(300), l({l({u4(200), l({u4(temp), a(std::move(state))})})})});
}

class LargeMessage : public GemHostTest {};

TEST_F(LargeMessage, LeavesTheResidentSizeNearItsBaselineOnceItsValuesAreReplaced) {
  startOperational(eventModel());
  const auto sendEvent = [&](std::string state) {
    // A 16 MB report takes a while under the sanitizers; the deadline only bounds a hang.
    constexpr auto kLargeDeadline = std::chrono::milliseconds(60'000);
    equipment.send(6, 11, true, event1(7, std::move(state)));
    ASSERT_TRUE(equipment.take(6, 12, kLargeDeadline));
    // One message at a time on the link: once the next report is acknowledged, this one is done.
    equipment.send(6, 13, true, l({}));
    ASSERT_TRUE(equipment.take(6, 14, kLargeDeadline));
  };
  // Warm up: every thread, pool and table the path uses exists before the baseline.
  for (int i = 0; i < 3; ++i) sendEvent("IDLE");
  const std::size_t baseline = residentBytes();

  sendEvent(std::string(kLargeText, 'x'));
  EXPECT_EQ(tool->getHostIDBean()->getDataSource("VID.State")->getValueObject()->getStringValue().size(), kLargeText);
  const std::size_t peak = residentBytes();
  sendEvent("IDLE");
  const std::size_t after = residentBytes();

  RecordProperty("baseline_bytes", std::to_string(baseline));
  RecordProperty("peak_bytes", std::to_string(peak));
  RecordProperty("after_bytes", std::to_string(after));
  // Generous: the point is that the copies are gone for good, not the exact bytes.
  EXPECT_LT(after, baseline + 24 * 1024 * 1024) << "baseline " << baseline << ", with the large message " << peak
                                               << ", after it " << after;
}

}  // namespace
}  // namespace corvane::runtime::test
