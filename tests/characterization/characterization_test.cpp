// Characterization against a scripted equipment on 127.0.0.1: what each reply adds to the model
// (variables with a value read for their format, constants, alarms with their states, events
// and the reports each one carries), the kinds the equipment does not answer, the
// "EventsEnabled" fallback with its enabled events put back, answers that form no model, a link
// lost halfway, and what the controller does around it: the start-up held off and run once for
// the found model, a model replacement or second characterization refused meanwhile.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/characterization/characterize.h"
#include "tests/runtime/gem_host_fixture.h"

namespace corvane::characterization {
namespace {

using runtime::test::a;
using runtime::test::b;
using runtime::test::CannedReply;
using runtime::test::l;
using runtime::test::ReceivedMessage;
using runtime::test::ScriptedEquipment;
using runtime::test::u4;
using Json = nlohmann::json;
using namespace std::chrono_literals;

secs::SecsFormatPtr i4(std::int32_t v) { return std::make_shared<secs::SecsFormat34>(v); }
secs::SecsFormatPtr u2(std::uint16_t v) { return std::make_shared<secs::SecsFormat52>(v); }
secs::SecsFormatPtr boolean(bool v) { return std::make_shared<secs::SecsFormat11>(v); }

// Two status variables (the second also listed as data variable), a constant, two alarms of
// which one is enabled and set, one event with one report of one known and one unknown VID.
void answerAsFullTool(ScriptedEquipment& equipment) {
  equipment.answer(1, 11, CannedReply::reply(l({l({u2(100), a("Temp"), a("C")}), l({u2(101), a("State"), a("")})})));
  equipment.answer(1, 21, CannedReply::reply(l({l({u2(101), a("StateAgain"), a("")})})));
  equipment.answerNext(1, 3, CannedReply::reply(l({i4(-5)})));
  equipment.answerNext(1, 3, CannedReply::reply(l({a("IDLE")})));
  equipment.answer(2, 29, CannedReply::reply(l({l({u4(200), a("MaxTemp"), u4(0), u4(100), u4(80), a("C")})})));
  equipment.answer(2, 13, CannedReply::reply(l({u4(80)})));
  equipment.answer(5, 5, CannedReply::reply(l({l({b(0x85), u4(1), a("Overheat")}), l({b(0x02), u4(2), a("Door open")})})));
  equipment.answer(5, 7, CannedReply::reply(l({l({b(0x85), u4(1), a("Overheat")})})));
  equipment.answer(1, 23, CannedReply::reply(l({l({u4(300), a("LotStart"), l({})})})));
  equipment.answer(6, 15, CannedReply::reply(l({u4(1), u4(300), l({l({u2(400), l({i4(-5)})})})})));
  equipment.answer(6, 17, CannedReply::reply(
                              l({u4(1), u4(300), l({l({u2(400), l({l({u2(100), i4(-5)}), l({u2(999), a("x")})})})})})));
}

class CharacterizationTest : public runtime::test::GemHostTest {
 protected:
  void SetUp() override {
    GemHostTest::SetUp();
    installCharacterizer(*tool);
  }

  // Starts the tool operational for a model of one variable, then forgets what the start-up sent.
  void startWithOldModel() {
    gem::GemHostModel old;
    old.addVID("Old", 1, 2, 20);
    startOperational(std::move(old));
    // The questions' answers, S9 reports included, may come late on a loaded machine; only the
    // silent cases wait the whole time-out.
    tool->setLinkTimeout(&runtime::LinkTimeouts::t3, 1.0);
    drain();
  }
  std::vector<ReceivedMessage> drain(std::chrono::milliseconds quiet = 100ms) {
    std::vector<ReceivedMessage> seen;
    while (auto message = equipment.next(quiet)) seen.push_back(*message);
    return seen;
  }
  Json characterized() { return Json::parse(tool->characterize()); }
};

std::vector<std::string> names(const Json& items) {
  std::vector<std::string> found;
  for (const auto& item : items) found.push_back(item.at("name").get<std::string>());
  return found;
}

TEST_F(CharacterizationTest, FindsEveryKindAndAnswersTheInstalledModel) {
  answerAsFullTool(equipment);
  startWithOldModel();
  const std::string json = tool->characterize();
  EXPECT_EQ(json, tool->getGemHostModelJSON());
  const Json model = Json::parse(json);

  // A status variable listed again as data variable keeps the first kind; the constant last.
  ASSERT_EQ(names(model.at("vids")), (std::vector<std::string>{"Temp", "State", "MaxTemp"}));
  EXPECT_EQ(model["vids"][0]["id"], 100);
  EXPECT_EQ(model["vids"][0]["vidType"], 2);
  EXPECT_EQ(model["vids"][0]["valueType"], 34);
  EXPECT_EQ(model["vids"][1]["valueType"], 20);
  EXPECT_EQ(model["vids"][2]["vidType"], 1);
  EXPECT_EQ(model["vids"][2]["valueType"], 54);
  EXPECT_EQ(model["vidSecsFormat"], 52);

  ASSERT_EQ(names(model.at("alids")), (std::vector<std::string>{"Overheat", "Door open"}));
  EXPECT_EQ(model["alids"][0]["set"], true);
  EXPECT_EQ(model["alids"][0]["enabled"], true);
  EXPECT_EQ(model["alids"][0]["alcd"], 5);
  EXPECT_EQ(model["alids"][1]["set"], false);
  EXPECT_EQ(model["alids"][1]["enabled"], false);
  EXPECT_EQ(model["alids"][1]["alcd"], 2);

  ASSERT_EQ(names(model.at("ceids")), (std::vector<std::string>{"LotStart"}));
  EXPECT_EQ(model["ceids"][0]["associatedIDs"], Json::array({400}));
  // The unknown VID 999 is left out; the equipment holds the report, so it counts as configured.
  ASSERT_EQ(names(model.at("rptids")), (std::vector<std::string>{"RPTID400"}));
  EXPECT_EQ(model["rptids"][0]["associatedIDs"], Json::array({100}));
  EXPECT_EQ(model["rptids"][0]["configured"], true);
  EXPECT_EQ(model["rptidSecsFormat"], 52);
  EXPECT_EQ(model["ceidSecsFormat"], 54);
}

TEST_F(CharacterizationTest, AsksWithoutChangingTheEquipmentThenRunsOneStartUpForTheFoundModel) {
  answerAsFullTool(equipment);
  startWithOldModel();
  (void)tool->characterize();
  const auto operational = states->seen.waitFor([](const runtime::test::State& s) { return s.first == 0; });
  ASSERT_TRUE(operational);
  ASSERT_TRUE(equipment.take(1, 1));  // the start-up's last message
  std::vector<std::pair<int, int>> kinds;
  for (const auto& message : drain()) kinds.emplace_back(message.header.stream(), message.header.function());
  // Not the ones above: take() removed the start-up's S1F1, the rest is in order.
  const auto firstStartUp = std::find(kinds.begin(), kinds.end(), std::pair{1, 13});
  ASSERT_NE(firstStartUp, kinds.end()) << "no start-up after characterization";
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), std::pair{1, 13}), 1);
  const std::vector<std::pair<int, int>> asked(kinds.begin(), firstStartUp);
  const std::vector<std::pair<int, int>> expected{{1, 11}, {1, 3},  {1, 3},  {1, 21}, {2, 29}, {2, 13},
                                                  {5, 5},  {5, 7},  {1, 23}, {6, 15}, {6, 17}};
  EXPECT_EQ(asked, expected);
}

TEST_F(CharacterizationTest, ThousandsOfVariablesAllArriveInOrder) {
  constexpr std::uint32_t kCount = 1500;
  std::vector<secs::SecsFormatPtr> listed;
  for (std::uint32_t i = 0; i < kCount; ++i) listed.push_back(l({u4(10'000 + i), a("V" + std::to_string(i)), a("")}));
  equipment.answer(1, 11, CannedReply::reply(l(std::move(listed))));
  equipment.answer(1, 3, CannedReply::reply(l({u4(1)})));
  // A list this long takes the race checker longer than the fixture's short reply time-out.
  tool->setLinkTimeout(&runtime::LinkTimeouts::t3, 10.0);
  startWithOldModel();
  const Json model = characterized();
  const auto& vids = model.at("vids");
  ASSERT_EQ(vids.size(), kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(vids[i]["id"], 10'000 + i);
    ASSERT_EQ(vids[i]["name"], "V" + std::to_string(i));
    ASSERT_EQ(vids[i]["valueType"], 54);
  }
}

TEST_F(CharacterizationTest, KindsTheEquipmentDoesNotAnswerStayEmpty) {
  equipment.answer(1, 11, CannedReply::reply(l({l({u4(100), a("Temp"), a("C")})})));
  equipment.answer(1, 3, CannedReply::s9f5());
  equipment.answer(1, 21, CannedReply::s9f5());
  equipment.answer(2, 29, CannedReply::silent());
  equipment.answer(5, 5, CannedReply::s9f5());
  equipment.answer(5, 7, CannedReply::s9f5());
  equipment.answer(1, 23, CannedReply::silent());
  startWithOldModel();
  const Json model = characterized();
  ASSERT_EQ(names(model.at("vids")), (std::vector<std::string>{"Temp"}));
  EXPECT_EQ(model["vids"][0]["valueType"], 99);
  EXPECT_FALSE(model.contains("alids") && !model["alids"].empty());
  EXPECT_FALSE(model.contains("ceids") && !model["ceids"].empty());
  // Without the alarms' states S5F3 would change them for good: it was never sent.
  for (const auto& message : drain()) {
    if (message.header.stream() == 1 && message.header.function() == 13) break;
    EXPECT_FALSE(message.header.stream() == 5 && message.header.function() == 3);
  }
}

TEST_F(CharacterizationTest, AlarmsFoundByEnablingAllAreDisabledAgainWhereTheyWere) {
  equipment.answer(5, 5, CannedReply::s9f5());
  equipment.answerNext(5, 7, CannedReply::reply(l({l({b(0x01), u4(1), a("Overheat")})})));
  equipment.answerNext(5, 7, CannedReply::reply(l({l({b(0x01), u4(1), a("Overheat")}), l({b(0x02), u4(2), a("Door")})})));
  startWithOldModel();
  const Json model = characterized();
  ASSERT_EQ(names(model.at("alids")), (std::vector<std::string>{"Overheat", "Door"}));
  EXPECT_EQ(model["alids"][0]["enabled"], true);
  EXPECT_EQ(model["alids"][1]["enabled"], false);
  const auto enableAll = equipment.take(5, 3);
  ASSERT_TRUE(enableAll);
  EXPECT_TRUE(enableAll->body->equals(*l({b(0x80), secs::createZeroLengthItem(secs::FormatCode::U4)})));
  const auto disableAgain = equipment.take(5, 3);
  ASSERT_TRUE(disableAgain);
  EXPECT_TRUE(disableAgain->body->equals(*l({b(0x00), u4(2)})));
}

// The equipment refuses S1F23 and lists its enabled events in "EventsEnabled".
void answerWithEventsEnabled(ScriptedEquipment& equipment) {
  equipment.answer(1, 11, CannedReply::reply(l({l({u4(50), a("EventsEnabled"), a("")})})));
  equipment.answerNext(1, 3, CannedReply::reply(l({l({u4(7)})})));        // its value for its type
  equipment.answerNext(1, 3, CannedReply::reply(l({l({u4(7)})})));        // enabled now
  equipment.answerNext(1, 3, CannedReply::reply(l({l({u4(7), u4(8)})})));  // all enabled
  equipment.answer(1, 23, CannedReply::s9f5());
  equipment.answer(6, 15, CannedReply::s9f5());
  equipment.answer(6, 17, CannedReply::s9f5());
}

TEST_F(CharacterizationTest, EventsComeFromEventsEnabledWhichIsPutBackAndTheSameJsonTwice) {
  answerWithEventsEnabled(equipment);
  startWithOldModel();
  const std::string first = tool->characterize();
  const Json model = Json::parse(first);
  ASSERT_EQ(names(model.at("ceids")), (std::vector<std::string>{"CEID7", "CEID8"}));
  EXPECT_EQ(model["ceids"][0]["configured"], true);
  std::vector<secs::SecsFormatPtr> enables;
  for (const auto& message : drain()) {
    if (message.header.stream() == 1 && message.header.function() == 13) break;
    if (message.header.stream() == 2 && message.header.function() == 37) enables.push_back(message.body);
  }
  ASSERT_EQ(enables.size(), 3u);
  EXPECT_TRUE(enables[0]->equals(*l({boolean(true), l({})})));
  EXPECT_TRUE(enables[1]->equals(*l({boolean(false), l({})})));
  EXPECT_TRUE(enables[2]->equals(*l({boolean(true), l({u4(7)})})));

  answerWithEventsEnabled(equipment);
  drain();
  EXPECT_EQ(tool->characterize(), first);
}

TEST_F(CharacterizationTest, WithoutEventsEnabledTheModelHasNoEvents) {
  equipment.answer(1, 11, CannedReply::reply(l({})));
  equipment.answer(1, 23, CannedReply::s9f5());
  startWithOldModel();
  const Json model = characterized();
  EXPECT_FALSE(model.contains("ceids") && !model["ceids"].empty());
}

TEST_F(CharacterizationTest, AnswersThatFormNoModelLeaveTheOldOne) {
  struct Case {
    const char* what;
    secs::SecsFormatPtr svids;
    const char* error;
  };
  const std::vector<Case> cases{
      {"not a list", u4(1), "is not a list"},
      {"names equal but for case", l({l({u4(1), a("Temp"), a("")}), l({u4(2), a("TEMP"), a("")})}), "form no model"},
      {"an empty name", l({l({u4(1), a(""), a("")})}), "no name"},
  };
  equipment.answer(1, 3, CannedReply::s9f5());
  startWithOldModel();
  const std::string before = tool->getGemHostModelJSON();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    equipment.answer(1, 11, CannedReply::reply(c.svids));
    try {
      (void)tool->characterize();
      ADD_FAILURE() << "characterized";
    } catch (const CharacterizationError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
    EXPECT_EQ(tool->getGemHostModelJSON(), before);
  }
}

TEST_F(CharacterizationTest, ALinkLostHalfwayFailsAndKeepsTheOldModel) {
  auto dropping = std::make_unique<ScriptedEquipment>();
  runtime::test::answerWholeStartUp(*dropping);
  dropping->answer(1, 11, CannedReply::reply(l({})));
  dropping->answer(1, 21, CannedReply::silent());
  gem::GemHostModel old;
  old.addVID("Old", 1, 2, 20);
  startOperational(std::move(old), *dropping);
  const std::string before = tool->getGemHostModelJSON();
  auto running = std::async(std::launch::async, [&] { return tool->characterize(); });
  ASSERT_TRUE(dropping->take(1, 21));
  dropping.reset();
  ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
  EXPECT_THROW(running.get(), CharacterizationError);
  EXPECT_EQ(tool->getGemHostModelJSON(), before);
}

TEST_F(CharacterizationTest, AModelChangeOrSecondCharacterizationMeanwhileIsRefused) {
  equipment.answer(1, 11, CannedReply::reply(l({})));
  equipment.answer(1, 21, CannedReply::silent());
  startWithOldModel();
  auto running = std::async(std::launch::async, [&] { return tool->characterize(); });
  ASSERT_TRUE(equipment.take(1, 21));
  EXPECT_THROW(tool->setGemHostModel(gem::GemHostModel()), std::logic_error);
  EXPECT_THROW((void)tool->characterize(), std::logic_error);
  ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
  EXPECT_NO_THROW((void)running.get());
  EXPECT_NO_THROW(tool->setGemHostModel(gem::GemHostModel()));
}

}  // namespace
}  // namespace corvane::characterization
