// Fixtures of the configuration tests: a fresh settings directory per test (the engine
// properties "user.dir" and "htmlroot.dir" point there or nowhere), tool names no other test
// uses (settings tables live for the process), file helpers, a GEM host controller set up with
// the host project's constants, and a target that records the values an output delivers and
// waits for one with a deadline. Used from the test thread; the recorder is also called on the
// library's threads.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dataflow/connector.h"
#include "engine/dataflow/property_table.h"
#include "engine/dataflow/simulation_manager.h"
#include "engine/embedding/engine_properties.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "tests/support/file_text.h"

namespace corvane::runtime::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using corvane::test::readFile;

inline void writeFile(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

class SettingsDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    static const std::string run = std::to_string(std::random_device{}());
    const std::string unique = run + "-" + std::to_string(++counter);
    dir = fs::temp_directory_path() / ("corvane-configuration-" + unique);
    fs::create_directories(dir);
    tool = "ConfigTool" + std::to_string(counter.load());
    auto& properties = embedding::EngineProperties::global();
    properties.set("user.dir", dir.string());
    properties.set("htmlroot.dir", "");
    properties.set("UsePropertiesXML", "f");
    // As in the running library; a controller destroyed while simulating keeps its links.
    auto& simulation = dataflow::SimulationManager::getSimulationManager();
    simulatingBefore = simulation.getCurrentSimulationState();
    simulation.setSimulating(false);
  }
  void TearDown() override {
    for (const auto& controller : controllers) controller->destroy();
    dataflow::SimulationManager::getSimulationManager().setSimulating(simulatingBefore);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  fs::path settingsFile() const { return dir / (tool + "Properties.xml"); }

  // A GEM host controller named `tool` with the host project's constants (its equipment at
  // `host`:`activePort`), registered and not started.
  std::shared_ptr<CorvaneGEMController> projectController(const std::string& host = "localhost",
                                                          std::int32_t activePort = 5010) {
    auto controller = std::make_shared<CorvaneGEMController>();
    controller->setControllerName(tool);
    controller->setDeviceId(1);
    controller->setGemCompliant(true);
    controller->setEquipmentHostName(host);
    controller->setBaudRate(19200);
    controller->setLinkTimeout(&LinkTimeouts::t1, 0.5);
    controller->setLinkTimeout(&LinkTimeouts::t2, 10.0);
    controller->setLinkTimeout(&LinkTimeouts::t3, 45.0);
    controller->setLinkTimeout(&LinkTimeouts::t4, 45.0);
    controller->setLinkTimeout(&LinkTimeouts::t5, 1);
    controller->setLinkTimeout(&LinkTimeouts::t6, 5);
    controller->setLinkTimeout(&LinkTimeouts::t7, 10);
    controller->setLinkTimeout(&LinkTimeouts::t8, 5);
    controller->setActivePort(activePort);
    controllers.push_back(controller);
    return controller;
  }

  fs::path dir;
  std::string tool;
  bool simulatingBefore = true;
  std::vector<std::shared_ptr<CorvaneController>> controllers;
};

// A connection target with the in-port "record" that keeps every value it is given.
class Recorder : public dataflow::ConnectionTarget {
 public:
  std::string getTargetName() const override { return "recorder"; }
  const dataflow::PropertyTable& getPropertyTable() const override {
    static const dataflow::PropertyTable table = dataflow::PropertyTable().addInPort("record", &Recorder::record);
    return table;
  }
  void record(const dataflow::ValueChangedEvent& event) {
    const std::lock_guard lock(mutex_);
    values_.push_back(event.getValueObject());
    changed_.notify_all();
  }
  // Waits up to a deadline for a value that satisfies `wanted`.
  dataflow::ValueObjectPtr waitFor(const std::function<bool(const dataflow::ValueObjectInterface&)>& wanted) {
    std::unique_lock lock(mutex_);
    dataflow::ValueObjectPtr found;
    changed_.wait_for(lock, 5s, [&] {
      for (const auto& value : values_) {
        if (value && wanted(*value)) found = value;
      }
      return found != nullptr;
    });
    return found;
  }
  std::size_t count() const {
    const std::lock_guard lock(mutex_);
    return values_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<dataflow::ValueObjectPtr> values_;
};

}  // namespace corvane::runtime::test
