/*
 * Checks the parser and printer of the text notation for message bodies. A text is parsed into a
 * tree of nodes, and the tests then look at the tree, at the text it prints back, or at the
 * exception for malformed text. The tests share no state and can run in any order.
 */
#include "engine/secs/body_structure.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::secs {
namespace {

TEST(BodyStructure, ParsesNamesRepeatedAndFixedLists) {
  const BodyStructure s = BodyStructure::parse("L(DATAID, CEID, L(L(RPTID, L(V ...)) ...))");
  ASSERT_TRUE(s.isList());
  EXPECT_FALSE(s.repeats());
  ASSERT_EQ(s.members().size(), 3u);
  EXPECT_EQ(s.members()[0].dataItemName(), "DATAID");
  // The dots belong to the list around them: in L(L(...) ...) the outer list repeats, and its one
  // member is the pattern for the repeated entries.
  const BodyStructure& reports = s.members()[2];
  EXPECT_TRUE(reports.repeats());
  const BodyStructure& report = reports.members().front();
  EXPECT_FALSE(report.repeats());
  EXPECT_EQ(report.members()[0].dataItemName(), "RPTID");
  EXPECT_TRUE(report.members()[1].repeats());
  EXPECT_EQ(report.members()[1].members().front().dataItemName(), "V");
}

TEST(BodyStructure, NotationRoundTripsInNormalForm) {
  struct Case {
    const char* text;
    const char* normal;
  };
  const Case cases[]{
      {"SVID", "SVID"},
      {"*", "*"},
      {"L()", "L()"},
      {"L( )", "L()"},
      {"L(SVID ...)", "L(SVID ...)"},
      {"L(SVID...)", "L(SVID ...)"},
      {"L(MDLN,SOFTREV)", "L(MDLN, SOFTREV)"},
      {"L(COMMACK, L(MDLN, SOFTREV))", "L(COMMACK, L(MDLN, SOFTREV))"},
      {" L(L(LOC) ...) ", "L(L(LOC) ...)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyStructure::parse(c.text).toString(), c.normal) << c.text;
  }
}

TEST(BodyStructure, EmptyListAndAnyItemAreDistinctNodes) {
  EXPECT_TRUE(BodyStructure::parse("L()").isList());
  EXPECT_TRUE(BodyStructure::parse("L()").members().empty());
  EXPECT_FALSE(BodyStructure::parse("*").isList());
  EXPECT_EQ(BodyStructure::parse("*").dataItemName(), "");
  // LOC and LENGTH start with the list letter but are names.
  EXPECT_EQ(BodyStructure::parse("L(LOC, LENGTH)").members()[1].dataItemName(), "LENGTH");
}

TEST(BodyStructure, RefusesMalformedNotation) {
  // Dots may only follow the sole member of a list, so both L(A, B ...) and L(A ... B) are
  // refused.
  for (const char* text : {"", "L(", "L(A,", "L(A B)", "L(A, B ...)", "L(...)", "L(A ... B)",
                           "A)", "L(A))", "L(,)", "A-B"}) {
    EXPECT_THROW(BodyStructure::parse(text), std::invalid_argument) << text;
  }
}

}  // namespace
}  // namespace corvane::secs
