/*
 * Checks UTF-8 validation and the lossy conversion that puts U+FFFD in place of malformed input,
 * using one table for both. Well-formed text must pass through unchanged.
 */
#include <gtest/gtest.h>

#include "engine/common/utf8.h"

namespace corvane::common {
namespace {

// A sequence cut short counts as one error, so E2 82 gives one replacement. Bytes that can never
// start or continue a valid sequence count singly, so ED A0 80 gives three.
TEST(Utf8, TellsWellFormedTextFromEveryKindOfMalformedSequence) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"ascii", "abc", true, "abc"},
      {"two-byte", "h\xc3\xa9", true, "h\xc3\xa9"},
      {"four-byte", "\xf0\x9f\x99\x82", true, "\xf0\x9f\x99\x82"},
      {"lone continuation", "a\x80z", false, "a\xef\xbf\xbdz"},
      {"overlong", "\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate", "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false,
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"truncated at end", "ok\xe2\x82", false, "ok\xef\xbf\xbd"},
      {"truncated before ascii", "\xe2\x82x", false, "\xef\xbf\xbdx"},
      {"invalid lead", "\xff", false, "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
    EXPECT_EQ(toLossyUtf8(c.bytes), c.lossy) << c.name;
    EXPECT_TRUE(isValidUtf8(toLossyUtf8(c.bytes))) << c.name;
  }
}

}  // namespace
}  // namespace corvane::common
