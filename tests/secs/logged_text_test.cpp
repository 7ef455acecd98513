// A text goes into a log line whole up to the logged-text limit, and cut there, with its total
// size, beyond it; a cut never splits a UTF-8 character.
#include <gtest/gtest.h>

#include "engine/secs/logged_text.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

TEST(LoggedText, IsCutAtTheLimitWithItsTotalSize) {
  struct Limit {
    Limit() { SecsSettings::instance().setMaxLoggedText(8); }
    ~Limit() { SecsSettings::instance().setMaxLoggedText(SecsSettings::kDefaultMaxLoggedText); }
  } limit;
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      {"short", "short"},
      {"12345678", "12345678"},
      {"123456789", "12345678... (9 bytes)"},
      // "\xC3\xA9" is one character that the limit would split.
      {"1234567\xC3\xA9xyz", "1234567... (12 bytes)"},
  };
  for (const auto& [text, logged] : cases) EXPECT_EQ(loggedText(text), logged) << text;
}

TEST(LoggedText, DefaultsTo64KilobytesAndTakesTheSettingInKilobytes) {
  EXPECT_EQ(SecsSettings::instance().maxLoggedText(), 64u * 1024);
  auto& settings = SecsSettings::instance();
  EXPECT_TRUE(settings.applyProperty("secs.maxloggedtext", " 2 "));
  EXPECT_EQ(settings.maxLoggedText(), 2048u);
  for (const char* refused : {"many", "-1", "1.5", ""}) {
    EXPECT_TRUE(settings.applyProperty("secs.maxloggedtext", refused));
    EXPECT_EQ(settings.maxLoggedText(), 2048u) << refused;
  }
  settings.reset();
  EXPECT_EQ(settings.maxLoggedText(), SecsSettings::kDefaultMaxLoggedText);
}

}  // namespace
}  // namespace corvane::secs
