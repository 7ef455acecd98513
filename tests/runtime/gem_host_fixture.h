// Test support for the GEM host controller's report path: a GEM tool started against a scripted
// equipment on 127.0.0.1 that answers the whole start-up, a recorder of the connection states,
// a watch that a test connects to any data source to wait for the values written to it, and
// the core of the report tests' models.
// The watch and the recorder are called on the library's threads and waited on from the test
// thread, always with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataflow/data_source_container.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/transaction_settings.h"
#include "tests/runtime/test_tool.h"

namespace corvane::runtime::test {

// Waits for a condition that the library's threads make true, with the deadline.
template <class Value>
class Recorded {
 public:
  void add(Value value) {
    const std::lock_guard lock(mutex_);
    values_.push_back(std::move(value));
    changed_.notify_all();
  }
  // The values once there are `count`, or as many as came before the deadline.
  std::vector<Value> waitFor(std::size_t count, std::chrono::milliseconds wait = kDeadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, wait, [&] { return values_.size() >= count; });
    return values_;
  }
  // The first value that `wanted` holds for, if one comes before the deadline.
  std::optional<Value> waitFor(const std::function<bool(const Value&)>& wanted) {
    std::unique_lock lock(mutex_);
    std::optional<Value> found;
    changed_.wait_for(lock, kDeadline, [&] {
      for (const auto& value : values_) {
        if (wanted(value)) {
          found = value;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::vector<Value> values() const {
    const std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Value> values_;
};

using State = std::pair<std::int32_t, std::string>;

class StateLog : public ConnectionStatusListener {
 public:
  void connectionStatusChanged(std::int32_t state, const std::string& comment) override { seen.add({state, comment}); }
  Recorded<State> seen;
};

// Records every value a data source sends it, on the sending thread.
class ValueWatch : public dataflow::ConnectionTarget {
 public:
  std::string getTargetName() const override { return "watch"; }
  const dataflow::PropertyTable& getPropertyTable() const override {
    static const dataflow::PropertyTable table = dataflow::PropertyTable().addInPort("record", &ValueWatch::record);
    return table;
  }
  void record(const dataflow::ValueChangedEvent& event) { values.add(event.getValueObject()); }

  // Connects the watch to `source`, without its current value.
  void follow(const std::shared_ptr<dataflow::DataSource>& source, const std::shared_ptr<ValueWatch>& self) {
    auto connector = dataflow::DataSourceContainer::getConnectorFor(self, "record");
    connector->setSendOnlyChangedValues(false);
    source->addConnector(connector, false);
  }

  Recorded<dataflow::ValueObjectPtr> values;
};

// Two variables in report 200, linked to event 300: the core of the report tests' models.
inline gem::GemHostModel eventModel() {
  gem::GemHostModel model;
  model.addVID("Temp", 100, 2, 54);
  model.addVID("State", 101, 2, 20);
  model.addReport("Report1", 200, {100, 101}, true);
  model.addCeid("Event1", 300, {200}, true);
  return model;
}

inline constexpr const char* kStartUp = "Start Up";

// Short transaction ticks, the engine out of simulation, and `tool` named afresh, GEM on, with
// short pauses and one start-up per test (a retry interval of a minute), told of its states, against
// an `equipment` that accepts the whole start-up. Answers the simulation state to restore.
inline bool prepareGemHost(CorvaneGEMController& tool, const std::shared_ptr<ConnectionStatusListener>& states,
                           ScriptedEquipment& equipment) {
  secs::TransactionSettings::instance().setTimeoutTick(10ms);
  secs::TransactionSettings::instance().setTimeoutResolution(10ms);
  ORVOMessageBean::resetAutoResponseTable();
  const bool simulatingBefore = dataflow::SimulationManager::getSimulationManager().getCurrentSimulationState();
  dataflow::SimulationManager::getSimulationManager().setSimulating(false);
  tool.setControllerName(uniqueToolName());
  tool.setGemCompliant(true);
  tool.setStartupSettings({.spoolingPause = 1ms});
  tool.listeners().addConnectionStatusListener(states);
  tool.setActiveConnectionRetryInterval(60.0);
  answerWholeStartUp(equipment);
  return simulatingBefore;
}

class GemHostTest : public ::testing::Test {
 protected:
  void SetUp() override { simulatingBefore = prepareGemHost(*tool, states, equipment); }
  void TearDown() override {
    tool->stop();
    tool->destroy();
    dataflow::SimulationManager::getSimulationManager().setSimulating(simulatingBefore);
  }

  // Installs `model` and starts `controller` against `port`.
  static void startAgainst(CorvaneGEMController& controller, gem::GemHostModel model, std::uint16_t port) {
    controller.setGemHostModel(std::move(model));
    controller.setLinkTimeout(&LinkTimeouts::t3, 0.5);
    controller.setDeviceId(1);
    controller.setEquipmentHostName("127.0.0.1");
    controller.setActivePort(port);
    controller.init();
    controller.start();
  }
  // Starts the tool against `at` and waits until it is operational.
  void startOperational(gem::GemHostModel model, ScriptedEquipment& at) {
    startAgainst(*tool, std::move(model), at.port());
    const auto operational = states->seen.waitFor([](const State& state) { return state.first == 0; });
    ASSERT_TRUE(operational) << "the tool never became operational";
    // The start-up's closing S1F1 is the last message before the test's own.
    ASSERT_TRUE(at.take(1, 1));
  }
  void startOperational(gem::GemHostModel model) { startOperational(std::move(model), equipment); }

  // A watch on the host ID bean's data source `name`.
  std::shared_ptr<ValueWatch> watch(const std::string& name) {
    auto watcher = std::make_shared<ValueWatch>();
    watcher->follow(tool->getHostIDBean()->getDataSource(name), watcher);
    return watcher;
  }

  ScriptedEquipment equipment;
  std::shared_ptr<CorvaneGEMController> tool = std::make_shared<CorvaneGEMController>();
  std::shared_ptr<StateLog> states = std::make_shared<StateLog>();
  bool simulatingBefore = true;
};

}  // namespace corvane::runtime::test
