/*
 * Checks multiBlockInquiryFor, which takes a message and builds the inquiry that announces it, or
 * returns null if it has none. The inquiry body is a list of two members, an id and the encoded
 * length of the announced body. The id comes from that body where it holds one; otherwise a DATAID
 * may be drawn from the shared counter, which is why the fixture resets it.
 */
#include "engine/secs/multi_block_inquiry.h"

#include <gtest/gtest.h>

#include "engine/secs/data_id_counter.h"
#include "engine/secs/secs_data_structure.h"

namespace corvane::secs {
namespace {

SecsFormatPtr list(std::vector<SecsFormatPtr> items) {
  return std::make_shared<SecsFormat00>(std::move(items));
}

// The cast is unchecked, so the message must have a list as its body.
std::vector<SecsFormatPtr> membersOf(const SecsMsgPtr& message) {
  return std::static_pointer_cast<SecsFormat00>(message->getData())->elements();
}

class MultiBlockInquiryTest : public ::testing::Test {
 protected:
  // The counter is one instance for the whole process; without the reset, ids drawn in one test
  // would shift the value another expects.
  void TearDown() override { DataIdCounter::instance().reset(); }
};

TEST_F(MultiBlockInquiryTest, InquiryCarriesTheBodysIdAndLength) {
  struct Case {
    SecsMsgPtr message;
    const char* inquiry;
    SecsFormatPtr id;
  };
  const auto dataId = SecsDataStructure::make("DATAID", std::int32_t{5});
  const auto ppid = SecsDataStructure::make("PPID", "RECIPE");
  // The cases vary where the id sits: DATAID comes first in S6F11 but second in S6F9, S7F3
  // supplies its PPID, and S2F3 holds no id, so an empty SPID is expected.
  const Case cases[]{
      {SecsMsg::make("S6F11", list({dataId, SecsDataStructure::make("CEID", std::int32_t{1}),
                                    list({})})),
       "S6F5", dataId},
      {SecsMsg::make("S6F9", list({SecsDataStructure::make("PFCD", std::vector<std::uint8_t>{1}),
                                   dataId, SecsDataStructure::make("CEID", std::int32_t{1}),
                                   list({})})),
       "S6F5", dataId},
      {SecsMsg::make("S2F33", list({dataId, list({})})), "S2F39", dataId},
      {SecsMsg::make("S7F3", list({ppid, SecsDataStructure::make("PPBODY", "body")})), "S7F1",
       ppid},
      {SecsMsg::make("S2F3", SecsDataStructure::make("SPD", "program")), "S2F1",
       SecsDataStructure::make("SPID", "")},
  };
  for (const Case& c : cases) {
    const auto inquiry = multiBlockInquiryFor(*c.message);
    ASSERT_NE(inquiry, nullptr) << c.message->className();
    EXPECT_EQ(inquiry->className(), c.inquiry);
    const auto members = membersOf(inquiry);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0]->equals(*c.id)) << members[0]->toString(0);
    // The length counts the encoded body with its item headers, but not the ten-byte message
    // header.
    EXPECT_EQ(members[1]->getLongValue(),
              static_cast<std::int64_t>(c.message->getFormattedBytes().size()));
  }
}

TEST_F(MultiBlockInquiryTest, BodyWithoutDataIdGetsANewOne) {
  // An empty list offers no DATAID, so the counter supplies its first value, 1.
  const auto inquiry = multiBlockInquiryFor(*SecsMsg::make("S5F8", list({})));
  ASSERT_NE(inquiry, nullptr);
  EXPECT_EQ(membersOf(inquiry)[0]->getLongValue(), 1);
}

TEST_F(MultiBlockInquiryTest, MessagesWithoutInquiryGetNone) {
  EXPECT_EQ(multiBlockInquiryFor(*SecsMsg::make("S1F3", list({}))), nullptr);
  // Stream 3 gets the generic abort message, which must yield null too.
  EXPECT_EQ(multiBlockInquiryFor(*SecsMsg::getAbortTransaction(3)), nullptr);
}

}  // namespace
}  // namespace corvane::secs
