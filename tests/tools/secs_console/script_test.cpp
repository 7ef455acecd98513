/*
 * Checks the parser that turns a script into an ordered list of steps: messages to send, waits for
 * a primary and pauses. An expectation makes no step of its own; it is attached to the message
 * before it. The first two tests read well-formed scripts from the host's and the equipment's
 * side, and the last group checks the place and wording of refusals.
 */
#include "tools/secs-console/script.h"

#include <gtest/gtest.h>

#include "tests/tools/secs_console/malformed_input.h"

namespace corvane::console {
namespace {


// Throws if the index is past the end or the step is of another kind, so a misparsed script fails
// the test. The reference points into the script, which must outlive it.
const SendStep& sendStep(const Script& script, std::size_t index) {
  return std::get<SendStep>(script.steps.at(index));
}

TEST(Script, MessagesInOrderWithTheirExpectations) {
  // Free layout is part of the check: a directive may be indented, a message may span lines, and
  // S6F11 starts on the line that holds the full stop of S1F3.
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
  // Four messages give four steps; the three --expect lines add none.
  ASSERT_EQ(script.steps.size(), 4u);
  EXPECT_EQ(sendStep(script, 0).message.function, 13);
  ASSERT_EQ(sendStep(script, 0).expectations.size(), 2u);
  EXPECT_EQ(sendStep(script, 0).expectations[0].pattern.text, "S1F14 <B 0x00>");
  EXPECT_EQ(sendStep(script, 0).expectations[0].line, 3u);
  // An expectation may give only an item, which leaves the header unset; the last one below is the
  // reverse, a header without an item.
  EXPECT_FALSE(sendStep(script, 0).expectations[1].pattern.header);
  EXPECT_TRUE(sendStep(script, 1).expectations.empty());
  EXPECT_FALSE(sendStep(script, 2).message.replyBit);
  ASSERT_EQ(sendStep(script, 3).expectations.size(), 1u);
  EXPECT_EQ(sendStep(script, 3).expectations[0].pattern.header, (StreamFunction{2, 42}));
  EXPECT_FALSE(sendStep(script, 3).expectations[0].pattern.item);
}

TEST(Script, EquipmentStepsWaitForTheHostsPrimariesAndPause) {
  const auto script = parseScript(R"(--after S1F13
--after S2F37 W <BOOLEAN TRUE>
  --pause 250ms
S6F11 W <L [3] <U4 1> <U4 7501> <L [0]>> .
--expect S6F12 <B 0x00>
--pause 1.5
S5F1 W <L [3] <B 0x82> <U4 9001> <A "hot">> .
)");
  // Two waits, a pause, S6F11, a pause and S5F1. The --expect line belongs to S6F11 at index 3.
  ASSERT_EQ(script.steps.size(), 6u);
  const auto& first = std::get<AwaitStep>(script.steps[0]);
  EXPECT_EQ(first.pattern.header, (StreamFunction{1, 13}));
  EXPECT_EQ(first.line, 1u);
  const auto& second = std::get<AwaitStep>(script.steps[1]);
  EXPECT_EQ(second.pattern.text, "S2F37 W <BOOLEAN TRUE>");
  EXPECT_TRUE(second.pattern.item);
  EXPECT_EQ(std::get<PauseStep>(script.steps[2]).duration, std::chrono::milliseconds(250));
  EXPECT_EQ(sendStep(script, 3).expectations.size(), 1u);
  // A duration without a unit is in seconds and may have a fraction, so 1.5 becomes 1500 ms.
  EXPECT_EQ(std::get<PauseStep>(script.steps[4]).duration, std::chrono::milliseconds(1500));
  EXPECT_EQ(sendStep(script, 5).message.stream, 5);
  // Holds the patterns of the waits alone, in script order, with sends and pauses left out.
  const auto awaited = script.awaitedPrimaries();
  ASSERT_EQ(awaited.size(), 2u);
  EXPECT_EQ(awaited[1].text, second.pattern.text);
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
        MalformedRow{"UnknownDirective", "S1F1 W .\n--expects S1F2\n", 2, 1,
                     "unknown directive --expects; a script knows --expect, --after and --pause"},
        MalformedRow{"MalformedExpectation", "S1F1 W .\n--expect S1F2 <B 0x100>\n", 2, 18, "B"},
        MalformedRow{"ExpectationWithTwoItems", "S1F1 W .\n--expect <B 0> <B 1>\n", 2, 16, "item"},
        MalformedRow{"BadHeaderInExpectation", "S1F1 W .\n--expect S1X2\n", 2, 12, "expected 'F'"},
        MalformedRow{"MalformedMessage", "S1F1 W .\nS1F3 W <L [1] <U4 1> <U4 2>> .\n", 2, 28, "1 element"},
        MalformedRow{"ExpectAfterAWait", "S1F1 W .\n--after S1F13\n--expect S1F14\n", 3, 1,
                     "expected a message before"},
        MalformedRow{"OnlyWaits", "--after S1F13\n--pause 1\n", 1, 1, "at least one message"},
        MalformedRow{"AfterWithoutHeader", "--after <U4 1>\nS1F1 W .\n", 1, 9, "expected a message header"},
        MalformedRow{"AfterAReply", "--after S1F14\nS1F1 W .\n", 1, 9, "expected a primary (odd function)"},
        MalformedRow{"AfterWithMalformedItem", "--after S2F37 <BOOLEAN maybe>\nS1F1 W .\n", 1, 24, ""},
        MalformedRow{"PauseWithoutDuration", "S1F1 W .\n--pause\n", 2, 8, "expected a duration"},
        MalformedRow{"PauseNegative", "S1F1 W .\n--pause  -1\n", 2, 10, "expected a duration"},
        MalformedRow{"MissingFullStop", "S1F1 W .\nS1F3 W <L>\n--expect S1F4\n", 3, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::console
