#include "tools/secs-console/primary_watch.h"

#include <gtest/gtest.h>

#include "engine/secs/sml/sml_reader.h"

namespace corvane::console {
namespace {

using namespace std::chrono_literals;

MessagePattern pattern(const char* text) { return parsePattern(text, 1, 1, true); }

TEST(PrimaryWatch, EachPrimaryMeetsTheFirstOpenWaitOnlyEvenBeforeTheScriptGetsThere) {
  PrimaryWatch watch({pattern("S2F37 <BOOLEAN TRUE>"), pattern("S2F37"), pattern("S1F1")});
  const auto disable = secs::sml::parseItem("<L [2] <BOOLEAN FALSE> <L [0]>>");
  const auto enable = secs::sml::parseItem("<L [2] <BOOLEAN TRUE> <L [1] <U4 7501>>>");

  watch.received(2, 37, disable);  // does not fit the first wait, and the second must wait its turn
  EXPECT_FALSE(watch.waitMet(1, 0ms));
  watch.received(2, 37, enable);  // meets the first wait only
  EXPECT_TRUE(watch.waitMet(1, 0ms));
  EXPECT_FALSE(watch.waitMet(2, 0ms));
  watch.received(1, 1, nullptr);  // the third wait is not open yet
  EXPECT_FALSE(watch.waitMet(2, 0ms));
  watch.received(2, 37, disable);
  watch.received(1, 1, nullptr);
  EXPECT_TRUE(watch.waitMet(3, 0ms));
  watch.received(1, 1, nullptr);  // nothing left to meet
  EXPECT_TRUE(watch.waitMet(3, 0ms));
}

}  // namespace
}  // namespace corvane::console
