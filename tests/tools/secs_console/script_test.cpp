#include "tools/secs-console/script.h"

#include <gtest/gtest.h>

#include "tests/tools/secs_console/malformed_input.h"

namespace corvane::console {
namespace {


TEST(Script, MessagesInOrderWithTheirExpectations) {
  const auto script = parseScript(R"(// establish communications first
S1F13 W <L [0]> .
  --expect S1F14 <B 0x00>
--expect <L [0]>
S1F3 W
<L [1]
  <U4 1001>   /* the SVID */
>
. S6F11 <L [0]> .
S2F41 W <L [2] <A "START"> <L [0]>> .
--expect S2F42
)");
  ASSERT_EQ(script.steps.size(), 4u);
  EXPECT_EQ(script.steps[0].message.function, 13);
  ASSERT_EQ(script.steps[0].expectations.size(), 2u);
  EXPECT_EQ(script.steps[0].expectations[0].pattern.text, "S1F14 <B 0x00>");
  EXPECT_EQ(script.steps[0].expectations[0].line, 3u);
  EXPECT_FALSE(script.steps[0].expectations[1].pattern.header);
  EXPECT_TRUE(script.steps[1].expectations.empty());
  EXPECT_FALSE(script.steps[2].message.replyBit);
  ASSERT_EQ(script.steps[3].expectations.size(), 1u);
  EXPECT_EQ(script.steps[3].expectations[0].pattern.header, (StreamFunction{2, 42}));
  EXPECT_FALSE(script.steps[3].expectations[0].pattern.item);
}

class MalformedScript : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedScript, IsRefusedWithLineColumnAndWhatWasExpected) {
  expectRefused([](const std::string& text) { parseScript(text); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedScript,
    ::testing::Values(
        MalformedRow{"Empty", "// nothing to send\n", 1, 1, "at least one message"},
        MalformedRow{"ExpectBeforeAnyMessage", "--expect S1F14\nS1F13 W .\n", 1, 1,
                     "expected a message before"},
        MalformedRow{"ExpectAfterMessageWithoutW", "S6F11 <L> .\n--expect S6F12\n", 2, 1, "has no W"},
        MalformedRow{"UnknownDirective", "S1F1 W .\n--expects S1F2\n", 2, 1, "unknown directive --expects"},
        MalformedRow{"MalformedExpectation", "S1F1 W .\n--expect S1F2 <B 0x100>\n", 2, 18, "B"},
        MalformedRow{"ExpectationWithTwoItems", "S1F1 W .\n--expect <B 0> <B 1>\n", 2, 16, "item"},
        MalformedRow{"BadHeaderInExpectation", "S1F1 W .\n--expect S1X2\n", 2, 12, "expected 'F'"},
        MalformedRow{"MalformedMessage", "S1F1 W .\nS1F3 W <L [1] <U4 1> <U4 2>> .\n", 2, 28, "1 element"},
        MalformedRow{"MissingFullStop", "S1F1 W .\nS1F3 W <L>\n--expect S1F4\n", 3, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::console
