// The console's warning for <A> texts outside ASCII: found at any depth, with the offset of the
// first such byte, and silent for plain ASCII and for other kinds of text.
#include "tools/secs-console/sml_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/secs/sml/sml_reader.h"

namespace corvane::console {
namespace {

struct WarningCase {
  std::string name;
  std::string body;
  std::optional<std::size_t> offset;  // of the first byte outside ASCII; none: no warning
};

TEST(NonAsciiWarning, NamesTheFirstByteOutsideAsciiInAnyAText) {
  const std::vector<WarningCase> cases = {
      {"PlainAscii", "<L <A \"LOT-1\"> <U4 7>>", std::nullopt},
      {"AccentInTopText", "<A \"caf\xC3\xA9\">", 3},
      {"DeepInALaterList", "<L <A \"ok\"> <L <L <A \"\xE2\x82\xAC\">>>>", 0},
      {"TwoByteTextIsNotAscii", "<W \"caf\xC3\xA9\">", std::nullopt},
      {"JisEightIsNotAscii", "<J \"\xEF\xBD\xB1\">", std::nullopt},
      {"EmptyList", "<L>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto warning = nonAsciiWarning(*secs::sml::parseItem(c.body));
    if (!c.offset) {
      EXPECT_FALSE(warning) << *warning;
      continue;
    }
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("outside ASCII at offset " + std::to_string(*c.offset) + ";"), std::string::npos)
        << *warning;
  }
}

}  // namespace
}  // namespace corvane::console
