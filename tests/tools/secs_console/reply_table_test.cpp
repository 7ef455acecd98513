/*
 * Checks the table that maps a received primary to a scripted reply. One fixed table is parsed and
 * queried with several primaries, which shows that entries are tried in file order and that a key
 * item narrows an entry to certain bodies. A second group feeds broken tables to the parser and
 * checks where and why each is refused.
 */
#include "tools/secs-console/reply_table.h"

#include <gtest/gtest.h>

#include "tests/tools/secs_console/malformed_input.h"
#include "engine/secs/sml/sml_reader.h"
#include "engine/secs/sml/sml_writer.h"

namespace corvane::console {
namespace {


// The order of the two S1F3 entries matters: the one with an item must stand before the general
// one, which would otherwise take each S1F3 first.
constexpr const char* kTable = R"(// A header comment before the first entry.
--on S1F13
S1F14
<L [2]
  <B 0x00>
  <L [0]>
>
.
--on S1F3 <U4 1001>   // only a request that names SVID 1001
S1F4 <L [1] <U4 42>> .
--on S1F3
S1F4 <L [0]> .
--on S2F41 W <A "START">
S2F42 <L [2] <B 0x00> <L [0]>> .
--on S5F1
S5F0 .
)";

struct LookupRow {
  const char* name;
  int stream;
  int function;
  const char* body;   // SML, empty for none
  const char* reply;  // expected reply in SML, empty for none
};

class ReplyLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(ReplyLookup, FirstFittingEntryGivesTheReply) {
  const auto& row = GetParam();
  const auto table = parseReplyTable(kTable);
  // One entry for each --on key. The comments and the reply spread over several lines add none.
  ASSERT_EQ(table.size(), 5u);
  const auto body = *row.body ? secs::sml::parseItem(row.body) : nullptr;
  const auto* reply = table.find(row.stream, row.function, body);
  // Here the lookup must find nothing, and the return keeps the reply comparison below from
  // dereferencing null.
  if (!*row.reply) {
    EXPECT_EQ(reply, nullptr);
    return;
  }
  ASSERT_NE(reply, nullptr);
  // Both sides pass through the same writer, so layout does not count: the S1F14 reply spread over
  // lines in the table equals its one-line form in the row.
  EXPECT_EQ(secs::sml::writeMessage(*reply), secs::sml::writeMessage(secs::sml::parseMessage(row.reply)));
}

// For S1F3, a body holding <U4 1001> takes the first entry. <U2 1001> has the same number in
// another format, so it falls through to the general entry and gets the empty list.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyLookup,
    ::testing::Values(
        LookupRow{"AnyBodyOfS1F13", 1, 13, "<L [0]>", "S1F14 <L [2] <B 0x00> <L [0]>> ."},
        LookupRow{"S1F13WithoutBody", 1, 13, "", "S1F14 <L [2] <B 0x00> <L [0]>> ."},
        LookupRow{"BodyHoldingTheKeyItem", 1, 3, "<L [2] <U4 7> <U4 1001>>", "S1F4 <L [1] <U4 42>> ."},
        LookupRow{"OtherBodyFallsToTheNextEntry", 1, 3, "<L [1] <U4 7>>", "S1F4 <L [0]> ."},
        LookupRow{"SameValueInAnotherFormatIsNoMatch", 1, 3, "<L [1] <U2 1001>>", "S1F4 <L [0]> ."},
        LookupRow{"CommandByName", 2, 41, "<L [2] <A \"START\"> <L [0]>>",
                  "S2F42 <L [2] <B 0x00> <L [0]>> ."},
        LookupRow{"OtherCommandHasNoEntry", 2, 41, "<L [2] <A \"STOP\"> <L [0]>>", ""},
        LookupRow{"AbortAsReply", 5, 1, "", "S5F0 ."}, LookupRow{"PrimaryWithoutEntry", 1, 1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows give lines and columns counted from 1.
class MalformedReplyTable : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedReplyTable, IsRefusedWithLineColumnAndWhatWasExpected) {
  expectRefused([](const std::string& text) { parseReplyTable(text); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedReplyTable,
    ::testing::Values(
        MalformedRow{"ReplyBeforeAnyKey", "\nS1F14 <L> .\n", 2, 1, "expected --on"},
        MalformedRow{"UnknownDirective", "--of S1F1\nS1F2 .\n", 1, 1, "unknown directive --of"},
        MalformedRow{"KeyWithoutHeader", "--on <U4 1>\nS1F2 .\n", 1, 6, "expected a message header"},
        MalformedRow{"KeyIsAReply", "--on S1F2\nS1F3 .\n", 1, 6, "expected a primary (odd function)"},
        MalformedRow{"StreamOutOfRange", "--on S200F1\nS1F2 .\n", 1, 7, "a stream number from 0 to 127"},
        MalformedRow{"MalformedKeyItem", "--on S1F3 <U4 x>\nS1F4 .\n", 1, 15, "expected a number"},
        MalformedRow{"TwoItemsInTheKey", "--on S1F3 <U4 1> <U4 2>\nS1F4 .\n", 1, 18, "item"},
        MalformedRow{"ReplyOfAnotherFunction", "--on S1F1\nS1F4 .\n", 2, 1,
                     "expected S1F2 (or S1F0) to answer S1F1, found S1F4"},
        MalformedRow{"ReplyWithW", "--on S1F1\nS1F2 W .\n", 2, 1, "cannot carry W"},
        MalformedRow{"TwoReplies", "--on S1F1\nS1F2 .\nS1F2 .\n", 1, 1, "found 2"},
        MalformedRow{"KeyWithoutReply", "--on S1F1\n--on S1F3\nS1F4 .\n", 1, 1, "found 0"},
        MalformedRow{"LastKeyWithoutReply", "--on S1F1\nS1F2 .\n--on S1F3\n", 3, 1, "found 0"},
        MalformedRow{"MalformedReply", "--on S1F1\n// the reply\nS1F2 <L [1] <U1 256>> .\n", 3, 17, "U1"},
        MalformedRow{"UnfinishedReply", "--on S1F1\nS1F2 <L\n", 3, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::console
