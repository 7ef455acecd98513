// Counting tests of the GEMHost project as an application meets it, through corvane.h only: an
// equipment on a raw link streams numbered event reports at full speed, and every topic the events
// write must receive each acknowledged event exactly once and in order, also when the model is
// installed right after the start (the natural order for an application) or replaced at random
// moments while the events flow. The engine starts once per process; CTest runs each test in a
// process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/support/seen_topics.h"
#include "tests/support/streaming_equipment.h"
#include "tests/support/third_party_equipment.h"

namespace {

using namespace std::chrono_literals;
using corvane::test::EventStreamer;
using corvane::test::numberedWaferReport;
using corvane::secs::hsms::test::RawPeer;
using corvane::secs::hsms::test::RawServer;

constexpr std::uint16_t kDevice = 1;  // the project's
constexpr auto kDeadline = 20s;

// The wafer model with one more variable, so that a replacement is a real change of the model.
const std::string kWiderWaferModel = [] {
  std::string model = corvane::test::kWaferModel;
  const std::string last = R"({"vidType": 2, "valueType": 54, "name": "ProcessedCount", "id": 1004})";
  model.replace(model.find(last), last.size(),
                last + R"(, {"vidType": 2, "valueType": 54, "name": "LotCount", "id": 1005})");
  return model;
}();

// Every topic an event of the wafer model writes, with how the event's number is read off its value.
struct EventTopic {
  const char* topic;
  std::optional<long long> (*number)(const std::string& text);
};

std::optional<long long> wholeNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return static_cast<long long>(value);
}
std::optional<long long> waferId(const std::string& text) {
  static const std::regex id("W([0-9]{7})");
  std::smatch found;
  if (!std::regex_search(text, found, id)) return std::nullopt;
  return std::stoll(found[1]);
}

const std::vector<EventTopic> kEventTopics{
    {"gemhost/variables/vid/waferseq", wholeNumber},
    {"gemhost/variables/vid/waferid", waferId},
    {"gemhost/variables/vid/filmthickness", wholeNumber},
    {"gemhost/variables/vid/chambertemperature", wholeNumber},  // n + 0.5
    {"gemhost/variables/vid/processedcount", wholeNumber},
    {"gemhost/variables/rptid/waferreport", waferId},
    {"gemhost/variables/ceid/waferprocessed", waferId},
    {"gemhost/eventmessage/json", waferId},
};

using corvane::test::onStatus;
using corvane::test::onValue;
using corvane::test::seen;


class EventDelivery : public testing::Test {
 protected:
  // Starts the project, installs the wafer model at once and moves the link to the test's
  // equipment, which answers the first start-up; true once the host is operational.
  bool startOperational() {
    if (new_wrapper(&w_) != 0) return false;
    std::uint8_t handle[16];
    subscribe(w_, "gemhost/configuration/connectionstatus", onStatus, handle);
    subscribe(w_, "gemhost/variables/#", onValue, handle);
    subscribe(w_, "gemhost/eventmessage/json", onValue, handle);
    testing::internal::CaptureStdout();
    const bool started = wrapper_start_main(w_, "GEMHost") == 0;
    testing::internal::GetCapturedStdout();
    if (!started || set_gem_model(w_, corvane::test::kWaferModel) != 0) return false;
    publish_int(w_, "gemhost/configuration/activeport", server_.port());
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      auto link = server_.accept(1s);
      if (!link) continue;
      if (corvane::test::answerStartUp(*link, kDevice, 10s)) {
        equipment_.emplace(std::move(*link));
        break;
      }
    }
    if (!equipment_) return false;
    std::unique_lock lock(seen().mutex);
    return seen().changed.wait_for(lock, kDeadline, [] { return seen().connectionStatus == 0; });
  }

  // Waits until every event topic has `count` values, then checks that each holds the events
  // first .. first + count - 1 in order.
  void expectEveryEventOnceInOrder(std::uint32_t first, std::uint32_t count) {
    std::unique_lock lock(seen().mutex);
    seen().changed.wait_for(lock, kDeadline, [&] {
      return std::all_of(kEventTopics.begin(), kEventTopics.end(),
                         [&](const EventTopic& each) { return seen().texts[each.topic].size() >= count; });
    });
    for (const EventTopic& each : kEventTopics) {
      const auto& texts = seen().texts[each.topic];
      std::vector<long long> numbers;
      for (const std::string& text : texts) numbers.push_back(each.number(text).value_or(-1));
      std::vector<long long> expected(count);
      std::iota(expected.begin(), expected.end(), static_cast<long long>(first));
      std::vector<long long> sorted = numbers;
      std::sort(sorted.begin(), sorted.end());
      std::vector<long long> lost;
      std::set_difference(expected.begin(), expected.end(), sorted.begin(), sorted.end(), std::back_inserter(lost));
      const auto differs = std::mismatch(numbers.begin(), numbers.end(), expected.begin(), expected.end());
      const auto at = static_cast<std::size_t>(differs.first - numbers.begin());
      std::string around;
      for (std::size_t i = at > 3 ? at - 3 : 0; i < std::min(at + 4, numbers.size()); ++i) {
        around += " " + std::to_string(numbers[i]);
      }
      EXPECT_EQ(numbers, expected) << each.topic << ": " << numbers.size() << " values for " << count << " events, "
                                   << lost.size() << " lost; the events around the first difference (value " << at
                                   << "):" << around;
    }
  }

  CorvaneWrapper* w_ = nullptr;
  RawServer server_;
  std::optional<RawPeer> equipment_;
};

TEST_F(EventDelivery, EveryEventReachesEveryTopicWhenTheModelIsInstalledRightAfterTheStart) {
  ASSERT_TRUE(startOperational()) << "the host never became operational";
  constexpr std::uint32_t kEvents = 2000;
  EventStreamer streamer(*equipment_, kDevice);
  const auto failure = streamer.stream(1, kEvents, 8, numberedWaferReport);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_TRUE(streamer.answerUntilQuiet([] { return true; }, 300ms));
  expectEveryEventOnceInOrder(1, kEvents);
}

TEST_F(EventDelivery, EveryEventReachesEveryTopicWhileTheModelIsReplacedAtRandomMoments) {
  ASSERT_TRUE(startOperational()) << "the host never became operational";
  constexpr std::uint32_t kEvents = 3000;
  constexpr int kReplacements = 6;
  const auto seed = static_cast<unsigned>(std::random_device{}());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::uint32_t> moments(kReplacements);
  std::uniform_int_distribution<std::uint32_t> moment(1, kEvents);
  for (auto& each : moments) each = moment(random);
  std::sort(moments.begin(), moments.end());

  // One replacement at a time, on a thread of its own: the equipment must go on reading.
  std::future<int> replacing;
  int replaced = 0;
  const auto replaceAt = [&](std::uint32_t n) {
    if (!std::binary_search(moments.begin(), moments.end(), n)) return;
    if (replacing.valid() && replacing.wait_for(0s) != std::future_status::ready) return;
    if (replacing.valid()) {
      EXPECT_EQ(replacing.get(), 0);
    }
    const std::string model = ++replaced % 2 == 1 ? kWiderWaferModel : corvane::test::kWaferModel;
    replacing = std::async(std::launch::async, [this, model] { return set_gem_model(w_, model.c_str()); });
  };
  EventStreamer streamer(*equipment_, kDevice);
  const auto failure = streamer.stream(1, kEvents, 8, numberedWaferReport, replaceAt);
  ASSERT_FALSE(failure) << *failure;
  // The last replacement configures the equipment again once the events are in.
  EXPECT_TRUE(streamer.answerUntilQuiet(
      [&] { return !replacing.valid() || replacing.wait_for(0s) == std::future_status::ready; }, 300ms));
  if (replacing.valid()) {
    EXPECT_EQ(replacing.get(), 0);
  }
  EXPECT_GT(replaced, 0);
  expectEveryEventOnceInOrder(1, kEvents);
}

}  // namespace
