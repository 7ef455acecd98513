// The fixture of the tests that run the GEM host of this library, as an application meets it
// (corvane.h and the GEMHost project), against corvane-equipment started as a process on a free
// port: the equipment with the scenario's options, the host with a model file (the sample
// tool's, the one the equipment serves, unless a test gives its own), the values every topic
// got, and the equipment's output. The engine starts once per process; CTest runs each test in a
// process of its own. Used from the test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "corvane/corvane.h"
#include "tests/deploy/stop_the_project.h"
#include "tests/support/seen_topics.h"
#include "tests/tools/equipment/equipment_process.h"
#include "tools/equipment/tool_model.h"

namespace corvane::equipment::test {

using namespace std::chrono_literals;

inline constexpr auto kDeadline = 30s;

using corvane::test::onCommandStatus;
using corvane::test::onStatus;
using corvane::test::onValue;
using corvane::test::seen;

// The event number a topic's value carries: the number itself, or the n of "WaferID-n".
inline long long numberIn(const std::string& text) {
  static const std::regex tagged("WaferID-([0-9]+)");
  std::smatch found;
  if (std::regex_search(text, found, tagged)) return std::stoll(found[1]);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? -1 : static_cast<long long>(value);
}

class HostAgainstEquipment : public testing::Test {
 protected:
  // Starts the equipment with the scenario's options, then the host with the model file, linked
  // to the equipment; true once OPERATIONAL.
  bool startOperational(std::vector<std::string> scenario,
                        const std::string& hostModel = std::string(sampleToolModel())) {
    return startLinked(std::move(scenario), hostModel) && waitForStatus(0);
  }

  // Starts the equipment and the host as startOperational does, without waiting for the start-up.
  bool startLinked(std::vector<std::string> scenario, const std::string& hostModel) {
    std::vector<std::string> arguments{CORVANE_EQUIPMENT, "--port", "0", "--t3", "10",
                                       "--recipes", testing::TempDir() + "/equipment-recipes"};
    arguments.insert(arguments.end(), scenario.begin(), scenario.end());
    equipment_.emplace(arguments);
    const auto port = equipment_->readyPort();
    if (port == 0) return false;
    if (new_wrapper(&w_) != 0) return false;
    std::uint8_t handle[16];
    subscribe(w_, "gemhost/configuration/connectionstatus", onStatus, handle);
    subscribe(w_, "gemhost/configuration/connectionstatuscomment", onValue, handle);
    subscribe(w_, "gemhost/variables/#", onValue, handle);
    subscribe(w_, "gemhost/eventmessage/json", onValue, handle);
    subscribe(w_, "gemhost/hostcommand/responsestatus", onCommandStatus, handle);
    testing::internal::CaptureStdout();
    const bool started = wrapper_start_main(w_, "GEMHost") == 0;
    testing::internal::GetCapturedStdout();
    if (!started || set_gem_model(w_, hostModel.c_str()) != 0) return false;
    publish_string(w_, "gemhost/configuration/equipmenthostname", "127.0.0.1");
    return publish_int(w_, "gemhost/configuration/activeport", port) == 0;
  }

  bool waitForStatus(std::int64_t status) {
    std::unique_lock lock(seen().mutex);
    return seen().changed.wait_for(lock, kDeadline, [&] { return seen().connectionStatus == status; });
  }

  // Waits until the topic has `count` values; their event numbers.
  std::vector<long long> numbersOn(const std::string& topic, std::size_t count) {
    std::unique_lock lock(seen().mutex);
    seen().changed.wait_for(lock, kDeadline, [&] { return seen().texts[topic].size() >= count; });
    std::vector<long long> numbers;
    for (const auto& text : seen().texts[topic]) numbers.push_back(numberIn(text));
    return numbers;
  }

  CorvaneWrapper* w_ = nullptr;
  std::optional<ProgramRun> equipment_;
};

}  // namespace corvane::equipment::test
