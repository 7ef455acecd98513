/*
 * Checks how a textual pattern is compared with a message: a header, an item or both, where the
 * item may sit at any depth of the body. Each row parses its pattern and its body separately and
 * asks the pattern for a verdict. A last test checks the text a pattern keeps for reports.
 */
#include "tools/secs-console/message_pattern.h"

#include <gtest/gtest.h>

#include "engine/secs/sml/sml_reader.h"

namespace corvane::console {
namespace {

struct MatchRow {
  const char* name;
  const char* pattern;
  int stream;
  int function;
  const char* body;
  bool matches;
};

class PatternMatch : public ::testing::TestWithParam<MatchRow> {};

TEST_P(PatternMatch, HeaderAndItemAnywhereInTheBody) {
  const auto& row = GetParam();
  const auto pattern = parsePattern(row.pattern, 1, 1, false);
  // An empty body field stands for a message without a body and reaches the pattern as null; a
  // header alone can still match it, an item cannot.
  const auto body = *row.body ? secs::sml::parseItem(row.body) : nullptr;
  EXPECT_EQ(pattern.matches(row.stream, row.function, body), row.matches);
}

// Nested so that <F8 1.5> lies three lists deep. The list around "MDLN" has two elements, so a
// pattern list holding "MDLN" alone must not match it.
constexpr const char* kReply = R"(<L [2] <B 0x00> <L [2] <A "MDLN"> <L [1] <F8 1.5>>>>)";

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternMatch,
    ::testing::Values(MatchRow{"HeaderOnly", "S1F14", 1, 14, kReply, true},
                      MatchRow{"OtherFunction", "S1F14", 1, 4, kReply, false},
                      MatchRow{"WholeBody", R"(S1F14 <L [2] <B 0x00> <L [2] <A "MDLN"> <L [1] <F8 1.5>>>>)",
                               1, 14, kReply, true},
                      MatchRow{"CountsAreOptional", R"(<L <A "MDLN"> <L <F8 1.5>>>)", 1, 14, kReply, true},
                      MatchRow{"DeepItem", "<F8 1.5>", 1, 14, kReply, true},
                      MatchRow{"SameValueOtherFormat", "<F4 1.5>", 1, 14, kReply, false},
                      MatchRow{"OtherValue", "<B 0x01>", 1, 14, kReply, false},
                      MatchRow{"PartOfAList", R"(<L [1] <A "MDLN">>)", 1, 14, kReply, false},
                      MatchRow{"ItemWithoutBody", "<B 0x00>", 1, 14, "", false},
                      MatchRow{"WIsIgnored", "S1F13 W <L>", 1, 13, "<L [0]>", true},
                      MatchRow{"LowerCaseHeader", "s1f13", 1, 13, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks around the pattern are dropped, while the spacing and the notation inside, such as 0x00,
// stay as typed.
TEST(PatternText, KeepsTheTextAsWrittenForReports) {
  EXPECT_EQ(parsePattern("   S2F42 <B 0x00>   ", 4, 9, false).text, "S2F42 <B 0x00>");
}

}  // namespace
}  // namespace corvane::console
