// Against a third-party GEM equipment (run by its own python, on 127.0.0.1): select as the
// active side, S1F13/S1F14 and S1F1/S1F2, a link test and a clean separate. Skipped, with the
// reason, where the peer or what it needs is not installed.
#include <gtest/gtest.h>

#include <string>

#include "engine/secs/hsms/hsms_active_front.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/transaction_settings.h"
#include "tests/secs/hsms/hsms_test_support.h"
#include "tests/support/third_party_equipment.h"

namespace corvane::secs::hsms::test {
namespace {

using corvane::test::ThirdPartyEquipment;

TEST(HsmsThirdPartyPeerTest, SelectsExchangesLinkTestsAndSeparates) {
  ThirdPartyEquipment equipment({"--device-id", "0"});
  if (equipment.unavailable()) GTEST_SKIP() << *equipment.unavailable();
  const auto port = equipment.port();

  HsmsActiveFront front("127.0.0.1", port, 0);
  front.setTimers(front.timers().with(&HsmsTimers::t3, 10s));
  ASSERT_NO_THROW(front.initializeConnection());
  const auto session = front.getSessionManager();
  ASSERT_TRUE(session && session->isSelected());
  EXPECT_TRUE(equipment.waitForLine("selected"));

  const auto s1f14 = session->sendMessageAndWait(SecsMsg::make("S1F13", std::make_shared<SecsFormat00>()));
  ASSERT_TRUE(s1f14);
  EXPECT_EQ(s1f14->getFunction(), 14);
  EXPECT_TRUE(equipment.waitForLine("communicating"));

  const auto s1f2 = session->sendMessageAndWait(SecsMsg::make("S1F1"));
  ASSERT_TRUE(s1f2);
  EXPECT_EQ(s1f2->getFunction(), 2);
  EXPECT_FALSE(s1f2->toString().empty());

  const auto connection = session->getConnectionManager();
  for (int i = 0; i < 3; ++i) {
    const auto linktest = connection->sendControlRequest(*session, SType::LINKTEST_REQ);
    ASSERT_TRUE(linktest->waitUntilEnded(std::chrono::steady_clock::now() + kDeadline));
    EXPECT_EQ(linktest->status(), TransactionStatus::NO_ERROR);
  }

  session->separateSession();
  front.disconnect();
  EXPECT_TRUE(equipment.waitForLine("disconnected"));
}

}  // namespace
}  // namespace corvane::secs::hsms::test
