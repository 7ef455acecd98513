// Keeps docs/topics.md true: the GEMHost project runs through the C interface with a small model
// (variables, a report, an event, an alarm and a trace), an equipment on a raw link answers its
// start-up and sends a known and an unknown event, and every topic that reaches a subscriber of
// "gemhost/#" must be listed in the document, while every topic the document lists, with its
// placeholders filled from the model, must exist. The engine starts once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/support/streaming_equipment.h"
#include "tests/support/third_party_equipment.h"

namespace {

using namespace std::chrono_literals;
using corvane::secs::hsms::test::Bytes;
using corvane::secs::hsms::test::RawPeer;
using corvane::secs::hsms::test::RawServer;

constexpr std::uint16_t kDevice = 1;
constexpr auto kDeadline = 20s;
constexpr std::uint32_t kUnknownEvent = 7999;

// The wafer model with a trace of two of its variables.
const std::string kModel = [] {
  std::string model = corvane::test::kWaferModel;
  const std::string last = R"("rptids":)";
  model.replace(model.find(last), last.size(),
                R"("trids": [{"startCeid": 7501, "endCeid": 7501, "totalSamples": 10, "sampleInterval": 1,
                              "vids": [1001, 1004], "name": "ChamberTrace", "id": 1}],
                   "rptids":)");
  return model;
}();

// What each placeholder of the document stands for in that model.
const std::map<std::string, std::vector<std::string>> kPlaceholders{
    {"{variable}", {"waferseq", "waferid", "filmthickness", "chambertemperature", "processedcount"}},
    {"{report}", {"waferreport"}},
    {"{event}", {"waferprocessed"}},
    {"{trace}", {"chambertrace"}},
    {"{ceid}", {std::to_string(kUnknownEvent)}},
};

// The topics of the document's tables: the first cell of each row, in backticks.
std::vector<std::string> documentedTopics() {
  std::ifstream file(CORVANE_SOURCE_DIR "/docs/topics.md");
  std::vector<std::string> topics;
  static const std::regex row(R"(^\| `(gemhost/[^`]+)` \|)");
  std::smatch found;
  for (std::string line; std::getline(file, line);) {
    if (std::regex_search(line, found, row)) topics.push_back(found[1]);
  }
  return topics;
}

// Every topic a documented one stands for, placeholders filled from the model.
std::vector<std::string> instancesOf(const std::string& topic) {
  for (const auto& [placeholder, names] : kPlaceholders) {
    const auto at = topic.find(placeholder);
    if (at == std::string::npos) continue;
    std::vector<std::string> instances;
    for (const std::string& name : names) {
      std::string instance = topic;
      instances.push_back(instance.replace(at, placeholder.size(), name));
    }
    return instances;
  }
  return {topic};
}

bool isDocumented(const std::string& topic, const std::vector<std::string>& documented) {
  for (const std::string& each : documented) {
    for (const std::string& instance : instancesOf(each)) {
      if (instance == topic) return true;
    }
  }
  return false;
}

struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> topics;
  std::optional<std::int64_t> connectionStatus;
};

Seen& seen() {
  static Seen instance;
  return instance;
}

void onValue(const char* topic, ValueObject* value) {
  {
    const std::lock_guard lock(seen().mutex);
    seen().topics.insert(topic);
    if (std::string(topic) == "gemhost/configuration/connectionstatus") {
      seen().connectionStatus = get_object_long_value(value);
    }
  }
  seen().changed.notify_all();
  free_value_object(value);
}

// An event the model does not know, with no reports.
Bytes unknownEvent(std::uint32_t dataId) {
  const auto u4 = [](Bytes& out, std::uint32_t value) {
    out.insert(out.end(), {0xB1, 0x04});
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  Bytes body{0x01, 0x03};
  u4(body, dataId);
  u4(body, kUnknownEvent);
  body.insert(body.end(), {0x01, 0x00});
  return body;
}

TEST(TopicsDocument, ListsEveryTopicTheProjectPublishesAndNoOther) {
  const std::vector<std::string> documented = documentedTopics();
  ASSERT_GT(documented.size(), 50u) << "docs/topics.md was not read";

  CorvaneWrapper* w = nullptr;
  ASSERT_EQ(new_wrapper(&w), 0);
  std::uint8_t handle[16];
  ASSERT_EQ(subscribe(w, "gemhost/#", onValue, handle), 0);
  testing::internal::CaptureStdout();
  const TResult started = wrapper_start_main(w, "GEMHost");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(started, 0);
  ASSERT_EQ(set_gem_model(w, kModel.c_str()), 0);

  RawServer server;
  ASSERT_EQ(publish_int(w, "gemhost/configuration/activeport", server.port()), 0);
  std::optional<RawPeer> equipment;
  for (const auto deadline = std::chrono::steady_clock::now() + kDeadline;
       !equipment && std::chrono::steady_clock::now() < deadline;) {
    auto link = server.accept(1s);
    if (link && corvane::test::answerStartUp(*link, kDevice, 10s)) equipment.emplace(std::move(*link));
  }
  ASSERT_TRUE(equipment) << "the host never completed its start-up";
  {
    std::unique_lock lock(seen().mutex);
    ASSERT_TRUE(seen().changed.wait_for(lock, kDeadline, [] { return seen().connectionStatus == 0; }));
  }
  corvane::test::EventStreamer streamer(*equipment, kDevice);
  ASSERT_FALSE(streamer.stream(1, 1, 1, corvane::test::numberedWaferReport));
  ASSERT_FALSE(streamer.stream(2, 1, 1, unknownEvent));
  {
    const std::string unknown = "gemhost/variables/ceid/" + std::to_string(kUnknownEvent);
    std::unique_lock lock(seen().mutex);
    ASSERT_TRUE(seen().changed.wait_for(lock, kDeadline, [&] { return seen().topics.contains(unknown); }));
  }

  std::vector<std::string> undocumented;
  {
    const std::lock_guard lock(seen().mutex);
    for (const std::string& topic : seen().topics) {
      if (!isDocumented(topic, documented)) undocumented.push_back(topic);
    }
  }
  std::vector<std::string> missing;
  for (const std::string& topic : documented) {
    for (const std::string& instance : instancesOf(topic)) {
      if (!topic_exists(w, instance.c_str())) missing.push_back(instance);
    }
  }
  const auto joined = [](const std::vector<std::string>& topics) {
    std::ostringstream text;
    for (const std::string& topic : topics) text << "\n  " << topic;
    return text.str();
  };
  EXPECT_TRUE(undocumented.empty()) << "published but not in docs/topics.md:" << joined(undocumented);
  EXPECT_TRUE(missing.empty()) << "in docs/topics.md but no topic:" << joined(missing);
}

}  // namespace
