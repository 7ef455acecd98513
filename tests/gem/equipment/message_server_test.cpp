// The equipment's message server over a real HSMS link: each host request of the table and the
// reply and code it gets, in order (later rows see what earlier rows changed), including
// requests of the wrong structure and streams or functions the equipment does not serve.
#include <optional>

#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

struct Row {
  const char* what;
  int stream;
  int function;
  SecsFormatPtr body;
  // The reply's body, or nothing for an S9 report.
  SecsFormatPtr reply;
  // Appended to "S9F" and compared with the response's class name, so 7 expects S9F7. Zero selects
  // the normal path, where the reply's body is compared.
  int s9 = 0;  // the S9 function expected instead of a reply
};

class MessageServerTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    connect();
    online();
    // Known values for the replies to come: variable 100 reads 25 and Recipe, which is 101, reads
    // "R1". WaferCount, 102, gets no value here, so the report rows expect a zero-length item in
    // its place.
    equipment->setValue(100, u4(25));
    equipment->setValue("Recipe", a("R1"));
  }

  // A missing answer uses ASSERT and ends the table, since later rows would start from a model
  // this row did not leave as planned; wrong codes and bodies use EXPECT and let it go on. An
  // ASSERT returns from run() alone, so code placed after a call to it would still run.
  void run(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      const auto transaction = transact(row.stream, row.function, row.body);
      ASSERT_TRUE(transaction->isComplete());
      const auto response = transaction->response();
      ASSERT_TRUE(response) << "no answer";
      if (row.s9) {
        EXPECT_EQ(transaction->status(), secs::TransactionStatus::S9_ERROR);
        EXPECT_EQ(response->className(), "S9F" + std::to_string(row.s9));
        continue;
      }
      EXPECT_EQ(response->getFunction(), row.function + 1);
      EXPECT_EQ(text(response->getDataFormats()), text(row.reply));
    }
  }
};

SecsFormatPtr none() { return l(); }
// An item with a format but no value. In a reply it is a known variable without a value; as the
// ALID of S5F3 or S5F5 it means all alarms.
SecsFormatPtr emptyU4() { return secs::createZeroLengthItem(secs::FormatCode::U4); }

// Unknown ids keep their place in the S1F3 and S2F13 replies, so values match ids by position:
// 100, 999 and 101 give 25, an empty list and "R1". S1F11 instead repeats the unknown id with an
// empty name and unit.
TEST_F(MessageServerTest, AnswersVariablesAndIdentityFromTheModel) {
  run({
      {"S1F1 identity", 1, 1, nullptr, l({a("EQUIPMENT"), a("1.0")})},
      {"S1F3 values in order, unknown empty", 1, 3, l({u4(100), u4(999), u4(101)}), l({u4(25), none(), a("R1")})},
      {"S1F11 names and units", 1, 11, l({u4(100), u4(999)}),
       l({l({u4(100), a("Temperature"), a("C")}), l({u4(999), a(""), a("")})})},
      {"S1F21 all data variables", 1, 21, l(), l({l({u4(102), a("WaferCount"), a("")})})},
      {"S1F23 event and its variables", 1, 23, l({u4(300), u4(301)}),
       l({l({u4(300), l({u4(100), u4(102)})}), l({u4(301), l()})})},
      {"S2F13 constants, unknown empty", 2, 13, l({u4(200), u4(201), u4(999)}), l({u4(40), a("nobody"), none()})},
      {"S2F29 limits, default and units", 2, 29, l({u4(200)}),
       l({l({u4(200), a("Setpoint"), u4(10), u4(90), u4(40), a("C")})})},
      {"S2F39 grant", 2, 39, l({u4(1), u4(1000)}), b(0)},
      {"S6F5 grant", 6, 5, l({u4(1), u4(1000)}), b(0)},
      {"S6F19 report values", 6, 19, u4(400), l({u4(25), emptyU4()})},
      {"S6F19 unknown report", 6, 19, u4(999), l()},
      {"S6F21 annotated report", 6, 21, u4(400), l({l({u4(100), u4(25)}), l({u4(102), emptyU4()})})},
  });
}

// Constant 200 accepts 10 to 90 and starts at 40. A request is all or nothing: 5 for 200 is below
// 10, so 201 does not become "alice" either, and S2F13 still reads 50 and "nobody". The U1 item 60
// is accepted for a U4 constant and read back as U4.
TEST_F(MessageServerTest, ChangesConstantsWithinTheirLimitsOnly) {
  run({
      {"S2F15 in range", 2, 15, l({l({u4(200), u4(50)})}), b(0)},
      {"S2F13 shows it", 2, 13, l({u4(200)}), l({u4(50)})},
      {"S2F15 above the maximum", 2, 15, l({l({u4(200), u4(95)})}), b(3)},
      {"S2F15 unknown ECID", 2, 15, l({l({u4(999), u4(1)})}), b(1)},
      {"S2F15 a status variable is no constant", 2, 15, l({l({u4(100), u4(1)})}), b(1)},
      {"S2F15 text for a number", 2, 15, l({l({u4(200), a("hot")})}), b(3)},
      {"S2F15 one bad of two changes nothing", 2, 15, l({l({u4(201), a("alice")}), l({u4(200), u4(5)})}), b(3)},
      {"S2F13 unchanged", 2, 13, l({u4(200), u4(201)}), l({u4(50), a("nobody")})},
      {"S2F15 narrower integer accepted", 2, 15, l({l({u4(200), std::make_shared<secs::SecsFormat51>(60)})}), b(0)},
      {"S2F13 in the constant's own format", 2, 13, l({u4(200)}), l({u4(60)})},
      {"S2F15 not a list of pairs", 2, 15, l({u4(200)}), nullptr, 7},
  });
}

// A refusal nests its codes: one for the request, one for the variable, one for the limit. For
// 200, an upper bound of 95 exceeds the maximum of 90 and gives 1, then 4, then 2 for limit 1. An
// upper 10 below a lower 30 gives 4 at the innermost level. An unknown variable has no limit
// codes, just an empty list.
TEST_F(MessageServerTest, KeepsTheLimitsItAcceptsAndReturnsThem) {
  const auto u1 = [](int v) -> SecsFormatPtr { return std::make_shared<secs::SecsFormat51>(v); };
  const auto limit = [&](int id, std::uint32_t upper, std::uint32_t lower) { return l({u1(id), u4(upper), u4(lower)}); };
  const auto define = [&](std::uint32_t vid, std::vector<SecsFormatPtr> limits) {
    return l({u4(1), l({l({u4(vid), l(std::move(limits))})})});
  };
  // The variable's range is written low before high, 20 then 80, while the limit inside it has its
  // upper bound first. Two rows expect this body, one before and one after the refused requests.
  const auto temperatureLimits = l({l({u4(100), l({a("C"), u4(20), u4(80), l({limit(1, 80, 20)})})})});
  run({
      {"S2F45 accepted", 2, 45, define(100, {limit(1, 80, 20)}), l({b(0), l()})},
      {"S2F47 returns it", 2, 47, l({u4(100)}), temperatureLimits},
      {"S2F45 unknown VID", 2, 45, define(999, {limit(1, 80, 20)}), l({b(1), l({l({u4(999), b(1), l()})})})},
      {"S2F45 above the variable's maximum", 2, 45, define(200, {limit(1, 95, 20)}),
       l({b(1), l({l({u4(200), b(4), l({l({u1(1), b(2)})})})})})},
      {"S2F45 upper below lower", 2, 45, define(100, {limit(2, 10, 30)}),
       l({b(1), l({l({u4(100), b(4), l({l({u1(2), b(4)})})})})})},
      {"S2F47 a refused request changed nothing", 2, 47, l({u4(100)}), temperatureLimits},
      {"S2F45 within the constant's range", 2, 45, define(200, {limit(3, 60, 30)}), l({b(0), l()})},
      {"S2F47 the constant's own range", 2, 47, l({u4(200)}),
       l({l({u4(200), l({a("C"), u4(10), u4(90), l({limit(3, 60, 30)})})})})},
      {"S2F45 no limits deletes them", 2, 45, define(100, {}), l({b(0), l()})},
      {"S2F47 none left", 2, 47, l({u4(100)}), l({l({u4(100), l()})})},
      {"S2F45 not a list of limits", 2, 45, l({u4(1), l({l({u4(100), l({u4(1)})})})}), nullptr, 7},
  });
}

// The order of the rows matters. Report 401 must exist before event 301 can link to it, and a
// linked event refuses another link with 3 until an empty report list unlinks it. Deleting 401, by
// an empty variable list, also takes it off event 301. An empty outer list deletes report 400 too,
// which the requests here did not define.
TEST_F(MessageServerTest, DefinesLinksAndEnablesReportsWithTheirCodes) {
  run({
      {"S2F33 define", 2, 33, l({u4(1), l({l({u4(401), l({u4(101)})})})}), b(0)},
      {"S2F33 report defined twice", 2, 33, l({u4(2), l({l({u4(401), l({u4(100)})})})}), b(3)},
      {"S2F33 twice in one request", 2, 33, l({u4(2), l({l({u4(402), l({u4(100)})}), l({u4(402), l({u4(101)})})})}),
       b(3)},
      {"S2F33 unknown VID", 2, 33, l({u4(3), l({l({u4(403), l({u4(999)})})})}), b(4)},
      {"S2F35 link", 2, 35, l({u4(4), l({l({u4(301), l({u4(401)})})})}), b(0)},
      {"S2F35 event already linked", 2, 35, l({u4(5), l({l({u4(301), l({u4(400)})})})}), b(3)},
      {"S2F35 unknown CEID", 2, 35, l({u4(6), l({l({u4(999), l({u4(401)})})})}), b(4)},
      {"S2F35 unlink", 2, 35, l({u4(7), l({l({u4(301), l()})})}), b(0)},
      {"S2F35 unknown RPTID", 2, 35, l({u4(7), l({l({u4(301), l({u4(999)})})})}), b(5)},
      {"S2F35 link again", 2, 35, l({u4(7), l({l({u4(301), l({u4(401)})})})}), b(0)},
      {"S1F23 shows the link", 1, 23, l({u4(301)}), l({l({u4(301), l({u4(101)})})})},
      {"S2F37 unknown CEID", 2, 37, l({boolean(true), l({u4(300), u4(999)})}), b(1)},
      {"S2F37 all", 2, 37, l({boolean(false), l()}), b(0)},
      {"S2F33 delete one", 2, 33, l({u4(8), l({l({u4(401), l()})})}), b(0)},
      {"S1F23 link gone with it", 1, 23, l({u4(301)}), l({l({u4(301), l()})})},
      {"S2F33 delete all", 2, 33, l({u4(9), l()}), b(0)},
      {"S6F19 report gone", 6, 19, u4(400), l()},
      {"S2F33 wrong structure", 2, 33, l({u4(10)}), nullptr, 7},
      {"S2F35 wrong structure", 2, 35, a("links"), nullptr, 7},
      {"S2F37 wrong structure", 2, 37, l({l(), l()}), nullptr, 7},
  });
}

// 0x80 enables and 0 disables. Alarm 5 is disabled first, so the empty S5F7 list and the later
// full one show what the two S5F3 requests did.
TEST_F(MessageServerTest, AnswersAlarmRequests) {
  run({
      {"S5F5 all alarms", 5, 5, emptyU4(), l({l({b(4), u4(5), a("DoorOpen")})})},
      {"S5F3 disable", 5, 3, l({b(0), u4(5)}), b(0)},
      {"S5F7 no enabled alarm", 5, 7, nullptr, l()},
      {"S5F3 unknown alarm", 5, 3, l({b(0x80), u4(99)}), b(1)},
      {"S5F3 all by a zero-length ALID", 5, 3, l({b(0x80), emptyU4()}), b(0)},
      {"S5F7 enabled again", 5, 7, nullptr, l({l({b(4), u4(5), a("DoorOpen")})})},
      {"S5F3 wrong structure", 5, 3, l({b(0x80)}), nullptr, 7},
  });
}

// S9F7 answers a body of the wrong form, S9F5 an unknown function of a known stream, and S9F3 an
// unknown stream. "yesterday" is a text, the right form, so it gets a normal reply with code 1.
TEST_F(MessageServerTest, RefusesWhatItDoesNotServe) {
  run({
      {"S6F15 unknown CEID", 6, 15, u4(999), nullptr, 7},
      {"S1F3 not a list", 1, 3, u4(100), nullptr, 7},
      {"S6F19 not an id", 6, 19, l(), nullptr, 7},
      {"S2F31 not a time", 2, 31, u4(1), nullptr, 7},
      {"S2F31 unreadable time", 2, 31, a("yesterday"), b(1)},
      {"S2F31 a time", 2, 31, a("2030010112000000"), b(0)},
      {"S1F99 unknown function", 1, 99, nullptr, nullptr, 5},
      {"S99F1 unknown stream", 99, 1, nullptr, nullptr, 3},
  });
}

TEST_F(MessageServerTest, EventReportRequestsCarryTheLinkedReports) {
  for (const int function : {15, 17}) {
    const auto reply = request(6, function, u4(300));
    ASSERT_TRUE(reply);
    const auto body = std::dynamic_pointer_cast<secs::SecsFormat00>(reply->getDataFormats());
    ASSERT_TRUE(body);
    // The first of the three elements is not compared; the second is the event id and the third
    // its reports.
    ASSERT_EQ(body->size(), 3u);
    EXPECT_EQ(text(body->elementAt(1)), text(u4(300)));
    const auto values = function == 15 ? l({u4(25), emptyU4()}) : l({l({u4(100), u4(25)}), l({u4(102), emptyU4()})});
    EXPECT_EQ(text(body->elementAt(2)), text(l({l({u4(400), values})})));
  }
}

// The time has 16 digits, here 2031-02-03 04:05:06.07. Past the length, just the date is compared,
// since the clock runs on between the two requests; four in the morning is far from a change of
// day.
TEST_F(MessageServerTest, ClockMovesByTheHostsTime) {
  ASSERT_TRUE(request(2, 31, a("2031020304050607")));
  const auto reply = request(2, 17, nullptr);
  ASSERT_TRUE(reply);
  const auto time = reply->getDataFormats()->getStringValue();
  EXPECT_EQ(time.size(), 16u);
  EXPECT_EQ(time.substr(0, 8), "20310203");
}

}  // namespace
}  // namespace corvane::gem::equipment::test

namespace corvane::gem::equipment::test {
namespace {

TEST_F(MessageServerTest, AFloodingHostThatDropsTheLinkMidwayIsSurvived) {
  constexpr int kRequests = 300;
  std::vector<secs::TransactionPtr> open;
  const auto session = host->getSessionManager();
  for (int i = 0; i < kRequests; ++i) {
    auto message = secs::SecsMsg::make(1, 3, l({u4(100), u4(101)}));
    message->setReplyBit(true);
    open.push_back(session->sendMessage(message));
  }
  // Answered in order while the host keeps sending; then the host goes away mid-stream.
  ASSERT_TRUE(session->waitForReply(open[kRequests / 2]));
  host->destroy();
  std::size_t answered = 0;
  for (const auto& transaction : open) {
    (void)session->waitForReply(transaction);
    answered += transaction->status() == secs::TransactionStatus::NO_ERROR;
  }
  // Replies come in order, so having the one at index 150 means that 0 to 150 are answered, 151 in
  // all. It is a lower bound because more replies may arrive before the link is gone.
  EXPECT_GE(answered, static_cast<std::size_t>(kRequests / 2 + 1));
  ASSERT_TRUE(waitCommunication(CommunicationState::NOT_COMMUNICATING));
  // The equipment serves the next host as before.
  connectHost();
  communicate();
  EXPECT_EQ(text(request(1, 3, l({u4(100)}))->getDataFormats()), text(l({u4(25)})));
}

}  // namespace
}  // namespace corvane::gem::equipment::test
