/*
 * Checks topic matching, first through tables of pattern, topic and expected result, then with
 * long inputs given to TopicPattern directly. A '+' takes one or more characters within a level, a
 * '#' takes one or more of any characters, slashes included, and the rest is compared without
 * regard to letter case. Either wildcard may stand in the middle of a level.
 */
#include "engine/broker/topic_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/broker/topic_broker.h"

namespace corvane::broker {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view topic;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup and prints the pair instead of the raw bytes
// of the struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << '"' << c.pattern << "\" against \"" << c.topic << '"';
}

class CompareTopicTest : public testing::TestWithParam<MatchCase> {};

TEST_P(CompareTopicTest, MatchesLevelByLevel) {
  // compareTopic takes the topic first, while MatchCase lists the pattern first.
  EXPECT_EQ(TopicBroker::compareTopic(GetParam().topic, GetParam().pattern), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Plain, CompareTopicTest,
                         testing::Values(MatchCase{"tool/status", "tool/status", true},
                                         MatchCase{"tool/status", "tool/statu", false},
                                         MatchCase{"tool/status", "tool/status/x", false},
                                         MatchCase{"TOOL/Status", "tool/STATUS", true},
                                         MatchCase{"", "", true}, MatchCase{"", "a", false}));

// In "a+b" the '+' takes "xy" from "axyb". "++" needs two characters, one for each sign, so "a"
// fails. The escaped bytes are UTF-8 for an upper-case and a lower-case a-umlaut, so case folding
// goes beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    LevelWildcard, CompareTopicTest,
    testing::Values(MatchCase{"a/+/c", "a/b/c", true}, MatchCase{"a/+/c", "a/b/x/c", false},
                    MatchCase{"a/+/c", "a//c", false}, MatchCase{"+", "", false},
                    MatchCase{"+", "a/b", false}, MatchCase{"a/+", "a/", false},
                    MatchCase{"+/+", "a/b", true}, MatchCase{"a+b", "axyb", true},
                    MatchCase{"a+b", "a/b", false}, MatchCase{"++", "ab", true},
                    MatchCase{"++", "a", false}, MatchCase{"+x+y", "ax/bxcy", false},
                    MatchCase{"+/x", "a/x/x", false},
                    MatchCase{"\xC3\x84/+", "\xC3\xA4/\xC3\xA9t\xC3\xA9", true}));

// In "#/x" against "a/x/x" the '#' has to take "a/x", so a matcher must not settle for the first
// "/x" it meets.
INSTANTIATE_TEST_SUITE_P(
    RestWildcard, CompareTopicTest,
    testing::Values(MatchCase{"#", "", false}, MatchCase{"#", "x", true},
                    MatchCase{"#", "a/b/c", true}, MatchCase{"TOOL/#", "tool/status", true},
                    MatchCase{"tool/#", "tool/", false}, MatchCase{"a#b", "a/x/b", true},
                    MatchCase{"a#b", "ab", false}, MatchCase{"##", "ab", true},
                    MatchCase{"##", "a", false}, MatchCase{"#/x", "a/x/x", true},
                    MatchCase{"a/+/c/#", "a/b/c/d/e", true}, MatchCase{"a/+/c/#", "a/b/c", false}));

// Characters that a regular expression would read as syntax stand for themselves.
INSTANTIATE_TEST_SUITE_P(
    LiteralCharacters, CompareTopicTest,
    testing::Values(MatchCase{"a.c", "a.c", true}, MatchCase{"a.c", "abc", false},
                    MatchCase{"vid/Temp(C)", "vid/temp(c)", true},
                    MatchCase{"vid/temp(c)", "vid/tempc", false}, MatchCase{"[x", "[x", true},
                    MatchCase{"a*b", "a*b", true}, MatchCase{"a*b", "aab", false},
                    MatchCase{"^a$", "^a$", true}, MatchCase{"a\\d", "a\\d", true},
                    MatchCase{"a\\d", "a1", false}, MatchCase{"(+)", "(x)", true}));

TEST(TopicPatternTest, ManyWildcardsAgainstALongTopicEndWithoutBacktracking) {
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "#a+a";
  pattern += "b";
  // Only the final 'b' is missing, so a backtracking matcher would try an enormous number of ways
  // to split the 5000 letters among 60 wildcards before giving up.
  EXPECT_FALSE(TopicPattern(pattern).matches(std::string(5000, 'a')));
  EXPECT_TRUE(TopicPattern(pattern).matches(std::string(5000, 'a') + "b"));
}

TEST(TopicPatternTest, PatternLongerThanTheInlineStateSetStillMatches) {
  const TopicPattern pattern(std::string(300, '+'));
  EXPECT_TRUE(pattern.matches(std::string(300, 'x')));
  // 300 signs share 1000 characters, so some must take more than one; 299 characters below are one
  // too few.
  EXPECT_TRUE(pattern.matches(std::string(1000, 'x')));
  EXPECT_FALSE(pattern.matches(std::string(299, 'x')));
  // 301 characters would be enough, but no '+' can take the slash.
  EXPECT_FALSE(pattern.matches(std::string(150, 'x') + "/" + std::string(150, 'x')));
}

}  // namespace
}  // namespace corvane::broker
