// What the host changes in the model outlives the equipment: each change is saved to the file the
// program named and an equipment made later with that file starts from it; a file that cannot
// be read leaves the model as it was.
#include <fstream>

#include "engine/gem/equipment/detail/messages.h"
#include "tests/gem/equipment/equipment_fixture.h"

namespace corvane::gem::equipment::test {
namespace {

class PersistenceTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    file = std::filesystem::path(::testing::TempDir()) / (name + "-model.json");
    std::filesystem::remove(file);
  }
  void TearDown() override {
    if (!later.empty()) GemEquipment::removeGemEquipment(later);
    std::filesystem::remove(file);
    EquipmentTest::TearDown();
  }
  // A second equipment of the same model, as after a restart.
  std::shared_ptr<GemEquipment> restarted() {
    later = name + "Later";
    auto equipment = GemEquipment::getGemEquipmentFor(later);
    equipment->setModel(readEquipmentModelJSON(kModel));
    equipment->setPersistenceFileName(file.string());
    return equipment;
  }

  std::filesystem::path file;
  std::string later;
};

TEST_F(PersistenceTest, WhatTheHostChangedIsRestoredAfterARestart) {
  equipment->setPersistenceFileName(file.string());
  connect();
  online();
  struct Change {
    int stream, function;
    SecsFormatPtr body;
    SecsFormatPtr accepted;
  };
  const auto limitId = [](int id) -> SecsFormatPtr { return std::make_shared<secs::SecsFormat51>(id); };
  const Change changes[] = {
      {2, 15, l({l({u4(200), u4(55)})}), b(0)},                      // Setpoint 55
      {2, 33, l({u4(1), l({l({u4(403), l({u4(100)})})})}), b(0)},    // report 403 of Temperature
      {2, 35, l({u4(2), l({l({u4(301), l({u4(403)})})})}), b(0)},    // LotEnded sends it
      {2, 37, l({boolean(false), l({u4(300)})}), b(0)},              // LotStarted off
      {5, 3, l({b(0), u4(5)}), b(0)},                                // DoorOpen off
      {2, 45, l({u4(3), l({l({u4(200), l({l({limitId(1), u4(80), u4(20)})})})})}), l({b(0), l()})},  // a limit
  };
  for (const auto& change : changes) {
    SCOPED_TRACE("S" + std::to_string(change.stream) + "F" + std::to_string(change.function));
    const auto reply = request(change.stream, change.function, change.body);
    ASSERT_TRUE(reply);
    ASSERT_EQ(text(reply->getDataFormats()), text(change.accepted)) << "the change was refused";
  }
  const auto after = restarted();
  EXPECT_EQ(text(after->model().value(200)), text(u4(55)));
  ASSERT_TRUE(after->model().report(403));
  EXPECT_EQ(after->model().report(403)->vids, std::vector<std::int64_t>{100});
  EXPECT_EQ(after->model().report(400)->name, "TempReport") << "a report kept keeps its name";
  EXPECT_EQ(after->model().event(301)->rptids, std::vector<std::int64_t>{403});
  EXPECT_FALSE(after->model().event(300)->enabled);
  EXPECT_FALSE(after->model().alarm(5)->enabled);
  const auto limits = after->model().variable(200)->limits;
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].id, 1);
  EXPECT_EQ(text(limits[0].upper), text(u4(80)));
  EXPECT_EQ(text(limits[0].lower), text(u4(20)));
}

TEST_F(PersistenceTest, AFileSavedBeforeLimitsWereKeptIsStillRestored) {
  std::ofstream(file) << R"({"constants": [{"id": 200, "value": ")" << detail::hex(u4(60)->getFormattedBytes())
                      << R"("}], "reports": [], "events": [], "alarms": []})";
  equipment->setPersistenceFileName(file.string());
  EXPECT_EQ(text(equipment->model().value(200)), text(u4(60)));
}

TEST_F(PersistenceTest, AFileThatCannotBeReadLeavesTheModelAsItWas) {
  const char* contents[] = {"not json", R"({"constants": [{"id": 200, "value": "zz"}]})",
                            R"({"constants": [], "reports": [{"id": 1}], "events": [], "alarms": []})"};
  for (const auto* content : contents) {
    SCOPED_TRACE(content);
    std::ofstream(file) << content;
    equipment->setPersistenceFileName("");
    equipment->setPersistenceFileName(file.string());
    EXPECT_EQ(text(equipment->model().value(200)), text(u4(40)));
    EXPECT_EQ(equipment->model().report(400)->vids, (std::vector<std::int64_t>{100, 102}));
    // Setting the name saved the model as it is: the file is readable again.
    EXPECT_TRUE(equipment->restoreModel());
  }
}

}  // namespace
}  // namespace corvane::gem::equipment::test
