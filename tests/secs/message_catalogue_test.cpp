/*
 * Checks the table of SECS message types for consistency and against fixed expectations. Some
 * tests walk every entry of message_catalogue::all(), so they also cover entries added later,
 * while others look up chosen messages by name and compare reply bits, long names, structures and
 * inquiries with literal values. Structures are compared through the text that toString() gives.
 * The tests only read the catalogue, so they need no order among themselves.
 */
#include "engine/secs/message_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/secs/data_item_table.h"

namespace corvane::secs {
namespace {

// Descends through the lists and gathers the names found at the leaves; a leaf without a name adds
// nothing. For L(DATAID, L(L(RPTID, L(VID ...)) ...)) the set receives DATAID, RPTID and VID.
void collectNames(const BodyStructure& node, std::set<std::string>& names) {
  if (!node.isList()) {
    if (!node.dataItemName().empty()) names.insert(node.dataItemName());
    return;
  }
  for (const BodyStructure& member : node.members()) collectNames(member, names);
}

TEST(MessageCatalogue, EveryNamedDataItemIsInTheTable) {
  std::set<std::string> names;
  for (const MessageType& type : message_catalogue::all()) {
    // A type may have no body, so it is tested before it is dereferenced; the fallbacks are
    // searched either way.
    if (type.body) collectNames(*type.body, names);
    for (const BodyStructure& fallback : type.fallbacks) collectNames(fallback, names);
  }
  for (const std::string& name : names) {
    EXPECT_NE(data_item_table::find(name), nullptr) << name;
  }
}

TEST(MessageCatalogue, EntriesAreUniqueAndNamedAfterStreamAndFunction) {
  std::set<std::string> seen;
  for (const MessageType& type : message_catalogue::all()) {
    EXPECT_EQ(type.name, "S" + std::to_string(type.stream) + "F" + std::to_string(type.function));
    // insert() reports false in its second member when the name is already there, which is how a
    // duplicate entry shows up.
    EXPECT_TRUE(seen.insert(type.name).second) << type.name;
    // Addresses are compared, not contents: each lookup has to return this very entry of the
    // table, not an equal copy or another entry with the same key.
    EXPECT_EQ(message_catalogue::find(type.stream, type.function), &type);
    EXPECT_EQ(message_catalogue::find(type.name), &type);
  }
  // Pins the size of the catalogue, so adding or removing a message type means changing this
  // number too.
  EXPECT_EQ(seen.size(), 167u);
  EXPECT_EQ(message_catalogue::find(99, 1), nullptr);
  EXPECT_EQ(message_catalogue::find("S1F99"), nullptr);
}

// Primaries have odd function numbers and default to asking for a reply. The stream 9 cases are
// odd as well but expect none, so a rule based on the function number alone would fail here.
TEST(MessageCatalogue, DefaultReplyBitIsSetForPrimariesExceptErrorReports) {
  struct Case {
    const char* name;
    bool replyBit;
  };
  for (const Case& c : {Case{"S1F1", true}, Case{"S1F2", false}, Case{"S6F11", true},
                        Case{"S1F0", false}, Case{"S9F1", false}, Case{"S9F9", false},
                        Case{"S9F13", false}, Case{"S10F1", true}, Case{"S6F99", true}}) {
    const MessageType* type = message_catalogue::find(c.name);
    ASSERT_NE(type, nullptr) << c.name;
    EXPECT_EQ(type->defaultReplyBit, c.replyBit) << c.name;
  }
}

// An empty body text stands for a message without a body, and an empty long name is accepted, as
// for S6F28. Fallbacks are compared index by index, so their order matters.
TEST(MessageCatalogue, GemMessagesCarryTheirLongNamesStructuresAndFallbacks) {
  struct Case {
    const char* name;
    const char* longName;
    const char* body;
    std::vector<const char*> fallbacks;
  };
  const Case cases[]{
      {"S1F1", "Are You There Request", "", {}},
      {"S1F3", "Selected Equipment Status Request", "L(SVID ...)", {"L()", "SVID"}},
      {"S1F14", "Establish Communications Request Acknowledge", "L(COMMACK, L(MDLN, SOFTREV))",
       {"L(COMMACK, L())"}},
      {"S2F18", "Data And Time Data", "TIME", {"L()"}},
      {"S2F33", "Define Report", "L(DATAID, L(L(RPTID, L(VID ...)) ...))",
       {"L(DATAID, L())", "L(DATAID, L(L(RPTID, L()) ...))"}},
      {"S5F5", "List Alarm Request", "ALID", {"L(ALID ...)"}},
      {"S6F11", "Event Report Send", "L(DATAID, CEID, L(L(RPTID, L(V ...)) ...))",
       {"L(DATAID, CEID, L(L(RPTID, L()) ...))", "L(DATAID, CEID, L())"}},
      {"S6F28", "", "TRID", {}},
      {"S9F9", "Transaction Timer Timeout", "SHEAD", {}},
      {"S10F4", "Terminal Display, Single Acknowledge", "ACKC10", {}},
  };
  for (const Case& c : cases) {
    const MessageType* type = message_catalogue::find(c.name);
    ASSERT_NE(type, nullptr) << c.name;
    EXPECT_EQ(type->longName, c.longName);
    EXPECT_EQ(type->body ? type->body->toString() : "", c.body) << c.name;
    // Asserted, not just expected, because the loop below indexes both lists by the same i.
    ASSERT_EQ(type->fallbacks.size(), c.fallbacks.size()) << c.name;
    for (std::size_t i = 0; i < c.fallbacks.size(); ++i) {
      EXPECT_EQ(type->fallbacks[i].toString(), c.fallbacks[i]) << c.name;
    }
  }
}

TEST(MessageCatalogue, QuietFallbacksAndMultiBlockInquiries) {
  for (const char* name : {"S2F44", "S6F11", "S6F13"}) {
    EXPECT_TRUE(message_catalogue::find(name)->reportsOwnFailure) << name;
  }
  EXPECT_FALSE(message_catalogue::find("S1F3")->reportsOwnFailure);
  // Each inquiry and the grant that answers it are known, so an inquiry is never left unanswered.
  for (const char* name : {"S2F1", "S2F39", "S3F15", "S4F25", "S6F5", "S7F1", "S13F11", "S14F23", "S15F1", "S16F1",
                           "S19F19"}) {
    const MessageType* inquiry = message_catalogue::find(name);
    ASSERT_TRUE(inquiry) << name;
    EXPECT_TRUE(inquiry->isMultiBlockInquiry) << name;
    EXPECT_TRUE(inquiry->defaultReplyBit) << name;
    // The grant is the secondary of the inquiry, one function higher: S2F39 is answered by S2F40.
    const MessageType* grant = message_catalogue::find(inquiry->stream, inquiry->function + 1);
    ASSERT_TRUE(grant) << name;
    EXPECT_FALSE(grant->longName.empty()) << grant->name;
  }
  struct Case {
    const char* name;
    MultiBlockInquiry inquiry;
  };
  // The inquiry can belong to another stream than the message, as S5F8 with S6F5, and None marks a
  // message without one.
  for (const Case& c : {Case{"S2F33", MultiBlockInquiry::S2F39}, Case{"S2F49", MultiBlockInquiry::S2F39},
                        Case{"S6F11", MultiBlockInquiry::S6F5}, Case{"S5F8", MultiBlockInquiry::S6F5},
                        Case{"S7F3", MultiBlockInquiry::S7F1}, Case{"S2F3", MultiBlockInquiry::S2F1},
                        Case{"S1F3", MultiBlockInquiry::None}}) {
    EXPECT_EQ(message_catalogue::find(c.name)->inquiry, c.inquiry) << c.name;
  }
}

}  // namespace
}  // namespace corvane::secs
