// Our host against corvane-equipment for what only a lasting conversation shows: the events the
// equipment spooled while the host was away reach the topics after the host's start-up (which
// switches spooling off before it asks for the spool), once each and in order with the events
// made before, during and after the outage; and a trace the host starts from its model delivers
// its samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/tools/equipment/host_against_equipment.h"

namespace {

using namespace std::chrono_literals;
using corvane::equipment::test::HostAgainstEquipment;
using corvane::equipment::test::kDeadline;
using corvane::test::seen;

// A spool folder of the test's own, empty: a spool left by another run would be sent too.
std::string freshSpoolFolder() {
  const auto folder = std::filesystem::path(testing::TempDir()) / ("equipment-spool-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  return folder.string();
}

TEST_F(HostAgainstEquipment, EventsSpooledWhileTheHostIsAwayArriveOnceEachInOrder) {
  constexpr std::size_t kEvents = 60;
  // At a period, so the spool's default limit of 100 messages is never reached while the host
  // reconnects.
  ASSERT_TRUE(startOperational({"--event", "7501", "--every", "100", "--count", std::to_string(kEvents), "--spool",
                                "6", "--spool-directory", freshSpoolFolder()}))
      << equipment_->output();
  ASSERT_GE(numbersOn("gemhost/variables/vid/waferseq", 10).size(), 10u);
  // Nothing listens there: the host drops the link and cannot reach the equipment until the
  // address is given back, while the equipment spools its events.
  ASSERT_EQ(publish_string(w_, "gemhost/configuration/equipmenthostname", "127.0.0.2"), 0);
  ASSERT_TRUE(equipment_->waitForLine("Spooling activated")) << equipment_->output();
  // Back once the spool holds a good number of events; more are made while the host returns.
  const auto first = equipment_->waitForLine(" spooled");
  ASSERT_TRUE(first) << equipment_->output();
  const auto number = std::stoi(first->substr(first->find('#') + 1));
  ASSERT_TRUE(equipment_->waitForLine("#" + std::to_string(number + 10) + " spooled")) << equipment_->output();
  ASSERT_EQ(publish_string(w_, "gemhost/configuration/equipmenthostname", "127.0.0.1"), 0);

  ASSERT_TRUE(equipment_->waitForLine(std::to_string(kEvents) + " events sent, " + std::to_string(kEvents) +
                                      " acknowledged", 60s))
      << equipment_->output();
  ASSERT_TRUE(equipment_->waitForLine("All Spooling Streams Removed")) << equipment_->output();
  ASSERT_TRUE(equipment_->waitForLine("S6F23 W")) << equipment_->output();
  std::vector<long long> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  for (const char* topic : {"gemhost/variables/vid/waferseq", "gemhost/variables/ceid/waferprocessed",
                            "gemhost/eventmessage/json"}) {
    auto numbers = numbersOn(topic, kEvents);
    // The one event in flight when the link went may have reached the host without its reply.
    const auto repeats =
        numbers.size() - static_cast<std::size_t>(std::unique(numbers.begin(), numbers.end()) - numbers.begin());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(numbers, expected) << topic << "\n" << equipment_->output();
    EXPECT_LE(repeats, 1u) << topic;
  }
  EXPECT_TRUE(equipment_->waitForLine("Spooling deactivated")) << "the spool emptied:\n" << equipment_->output();
}

TEST_F(HostAgainstEquipment, ATraceTheHostStartsDeliversEverySampleInOrder) {
  constexpr std::size_t kSamples = 5;
  std::string model(corvane::equipment::sampleToolModel());
  const std::string before = R"("rptids":)";
  model.replace(model.find(before), before.size(),
                R"("trids": [{"startCeid": 7501, "endCeid": -1, "totalSamples": )" + std::to_string(kSamples) +
                    R"(, "sampleInterval": 0.05, "vids": [1001, 1004], "name": "ChamberTrace", "id": 1}],
                   "rptids":)");
  // One event: the host starts the trace once.
  ASSERT_TRUE(startOperational({"--event", "7501", "--count", "1"}, model)) << equipment_->output();
  ASSERT_TRUE(equipment_->waitForLine("Trace 1 started by the host: " + std::to_string(kSamples) + " samples"))
      << equipment_->output();
  const std::string topic = "gemhost/variables/trid/chambertrace";
  std::vector<std::string> samples;
  {
    std::unique_lock lock(seen().mutex);
    seen().changed.wait_for(lock, kDeadline, [&] { return seen().texts[topic].size() >= kSamples; });
    samples = seen().texts[topic];
  }
  ASSERT_EQ(samples.size(), kSamples) << equipment_->output();
  static const std::regex stamped(R"re("timestamp"\s*:\s*"([^"]+)")re");
  std::vector<std::string> times;
  for (const auto& sample : samples) {
    std::smatch found;
    ASSERT_TRUE(std::regex_search(sample, found, stamped)) << sample;
    EXPECT_NE(sample.find("ChamberTemperature"), std::string::npos) << sample;
    times.push_back(found[1]);
  }
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()) &&
              std::adjacent_find(times.begin(), times.end()) == times.end())
      << "each sample later than the one before";
}

}  // namespace
