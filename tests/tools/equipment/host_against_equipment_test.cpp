// The GEM host of this library, as an application meets it (corvane.h and the GEMHost project),
// against corvane-equipment started as a process on a free port: the host becomes OPERATIONAL,
// every event the equipment's scenario sends reaches every topic it writes once and in order,
// the alarm the scenario sets and clears arrives as it changes, and a remote command is
// answered with the HCACK of the equipment's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "tests/support/seen_topics.h"
#include "tests/tools/equipment/host_against_equipment.h"

namespace {

using namespace std::chrono_literals;
using corvane::equipment::test::HostAgainstEquipment;
using corvane::equipment::test::kDeadline;
using corvane::test::seen;

TEST_F(HostAgainstEquipment, EveryEventReachesEveryTopicOnceAndInOrder) {
  constexpr std::size_t kEvents = 400;
  ASSERT_TRUE(startOperational({"--event", "7501", "--window", "4", "--count", std::to_string(kEvents)}))
      << "the host never became operational; the equipment said:\n"
      << equipment_->output();
  std::vector<long long> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  for (const char* topic : {"gemhost/variables/vid/waferseq", "gemhost/variables/vid/processedcount",
                            "gemhost/variables/vid/waferid", "gemhost/variables/rptid/waferreport",
                            "gemhost/variables/ceid/waferprocessed", "gemhost/eventmessage/json"}) {
    EXPECT_EQ(numbersOn(topic, kEvents), expected) << topic;
  }
  EXPECT_TRUE(equipment_->waitForLine(std::to_string(kEvents) + " events sent, " + std::to_string(kEvents) +
                                      " acknowledged"));
}

TEST_F(HostAgainstEquipment, EveryEventArrivesInOrderWhenTheLinkMovesInTheMiddle) {
  constexpr std::size_t kEvents = 600;
  constexpr std::size_t kWindow = 4;
  ASSERT_TRUE(startOperational({"--event", "7501", "--window", std::to_string(kWindow), "--count",
                                std::to_string(kEvents)}))
      << equipment_->output();
  const std::string topic = "gemhost/variables/vid/waferseq";
  ASSERT_GE(numbersOn(topic, kEvents / 3).size(), kEvents / 3);
  // Another name of the same equipment: the host drops the link, connects again and runs its
  // start-up while events are in flight.
  ASSERT_EQ(publish_string(w_, "gemhost/configuration/equipmenthostname", "localhost"), 0);
  ASSERT_TRUE(equipment_->waitForLine(std::to_string(kEvents) + " events sent, " + std::to_string(kEvents) +
                                      " acknowledged", 60s))
      << equipment_->output();
  std::vector<long long> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  for (const char* each : {"gemhost/variables/vid/waferseq", "gemhost/variables/ceid/waferprocessed"}) {
    auto numbers = numbersOn(each, kEvents);
    // An event the host received while the link went takes its reply with it and comes again.
    const auto repeats = numbers.size() - static_cast<std::size_t>(
                                              std::unique(numbers.begin(), numbers.end()) - numbers.begin());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(numbers, expected) << each;
    EXPECT_LE(repeats, kWindow) << each;
  }
  EXPECT_TRUE(equipment_->waitForLine("communication: COMMUNICATING -> NOT_COMMUNICATING", 1s))
      << "the link did not move:\n" << equipment_->output();
}

TEST_F(HostAgainstEquipment, TheScenarioAlarmArrivesSetAndCleared) {
  ASSERT_TRUE(startOperational({"--alarm", "9001", "--alarm-every", "100"})) << equipment_->output();
  const auto states = [] {
    std::unique_lock lock(seen().mutex);
    seen().changed.wait_for(lock, kDeadline, [] { return seen().texts["gemhost/variables/vid/alarmset"].size() >= 4; });
    return seen().texts["gemhost/variables/vid/alarmset"];
  }();
  ASSERT_GE(states.size(), 4u) << equipment_->output();
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << "the alarm changes each time";
  const std::lock_guard lock(seen().mutex);
  ASSERT_FALSE(seen().texts["gemhost/variables/vid/alid"].empty());
  EXPECT_EQ(seen().texts["gemhost/variables/vid/alid"].back(), "9001");
}

TEST_F(HostAgainstEquipment, ARemoteCommandIsAnsweredWithTheHcackOfTheTable) {
  ASSERT_TRUE(startOperational({"--command", "START=0", "--command", "STOP=2"})) << equipment_->output();
  for (const auto& [command, hcack] : std::vector<std::pair<std::string, int>>{{"START", 0}, {"STOP", 2}, {"FLY", 1}}) {
    const std::size_t before = [] {
      const std::lock_guard lock(seen().mutex);
      return seen().commandStatus.size();
    }();
    const std::string payload = R"({"Command": {"value": ")" + command + R"(", "type": 20}, "CommandParams": {"values": []}})";
    ASSERT_EQ(publish_json(w_, "gemhost/hostcommand/sendmessage", payload.c_str()), 0);
    {
      std::unique_lock lock(seen().mutex);
      ASSERT_TRUE(seen().changed.wait_for(lock, kDeadline, [&] { return seen().commandStatus.size() > before; }));
      EXPECT_EQ(seen().commandStatus.back(), 0) << command << ": the reply arrived";
    }
    EXPECT_TRUE(equipment_->waitForLine("remote command \"" + command + "\" answered HCACK " + std::to_string(hcack)))
        << equipment_->output();
  }
}

// A host model that does not match the equipment: the equipment's own checks refuse the step,
// and the host's start-up ends there with the equipment's code in its comment.
struct MismatchCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;
  std::int64_t status;
  const char* comment;
};
void PrintTo(const MismatchCase& row, std::ostream* out) { *out << row.name; }

class MismatchedHostModel : public HostAgainstEquipment, public testing::WithParamInterface<MismatchCase> {};

TEST_P(MismatchedHostModel, EndsTheStartUpWithTheEquipmentsCode) {
  std::string model(corvane::equipment::sampleToolModel());
  for (const auto& [from, to] : GetParam().edits) {
    const auto at = model.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    model.replace(at, from.size(), to);
  }
  ASSERT_TRUE(startLinked({}, model)) << equipment_->output();
  ASSERT_TRUE(waitForStatus(GetParam().status)) << equipment_->output();
  const std::lock_guard lock(seen().mutex);
  const auto& comments = seen().texts["gemhost/configuration/connectionstatuscomment"];
  ASSERT_FALSE(comments.empty());
  EXPECT_EQ(comments.back(), GetParam().comment);
}

const std::pair<std::string, std::string> kGhostVariable{
    R"("name": "FilmThickness", "id": 3003, "units": "nm"})",
    R"("name": "FilmThickness", "id": 3003, "units": "nm"},)"
    R"( {"vidType": 3, "valueType": 54, "name": "Ghost", "id": 3999})"};

INSTANTIATE_TEST_SUITE_P(
    Table, MismatchedHostModel,
    testing::Values(
        MismatchCase{"AReportNamingAVariableTheEquipmentLacks",
                     {kGhostVariable, {"[3001, 3002, 3003, 1001, 1004]", "[3001, 3002, 3003, 1001, 1004, 3999]"}},
                     -50,
                     "Online ACK error in create reports.  Check the tool configuration.Error Status 4 expected 0"},
        MismatchCase{"AnEventTheEquipmentLacks",
                     {{R"("name": "ProcessCompleted", "id": 7503})",
                       R"("name": "ProcessCompleted", "id": 7503},)"
                       R"( {"associatedIDs": [4002], "variableType": "CEID", "name": "Ghost", "id": 7999})"}},
                     -60,
                     "Error in link reports.  Check the tool configuration.Error Status 4 expected 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
