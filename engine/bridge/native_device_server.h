// NativeDeviceServer is the bridge's device component, "SECSNativeDeviceServer": it puts the
// values of publish components to the broker, and listens to every topic of the broker ("#") to
// hand application writes to the subscription components whose topics match. Writes run on a
// bounded pool ("Subscription Update" threads), one topic's in order; a value the engine itself is
// publishing is never queued, so the engine's own values are never written back into it. Each
// delivery also sets the output "MessageArrived" to [topic, value].
// Made by the bridge (create), owned by the container "SECSNativeContainer"; whoever releases it
// calls destroy() first, so its write workers end on that thread. publish may be called from any
// thread; subscribe and unsubscribe from the linking thread while deliveries run. It is also the
// broker's TopicInputs: an application's write is checked against the settings its topic feeds
// before the broker stores it, on the publishing thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/bridge/bridge_settings.h"
#include "engine/bridge/topic_write_queue.h"
#include "engine/broker/topic_broker.h"
#include "engine/broker/topic_inputs.h"
#include "engine/broker/topic_pattern.h"
#include "engine/dataflow/device_manager_manipulator.h"
#include "engine/dataflow/simulation_manager.h"

namespace corvane::bridge {

class NativeSubscribeServer;

class NativeDeviceServer : public dataflow::DeviceManagerManipulator,
                           public dataflow::SimulationListener,
                           public broker::TopicInputs {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  static constexpr std::string_view NAME = "SECSNativeDeviceServer";

  // Subscribed to `broker` with "#", and its inputs, from here on.
  static std::shared_ptr<NativeDeviceServer> create(broker::TopicBroker& broker, const BridgeSettings& settings);

  NativeDeviceServer(Passkey, broker::TopicBroker& broker, const BridgeSettings& settings);
  ~NativeDeviceServer() override;

  std::string getClassName() const override { return "NativeDeviceServer"; }
  const BridgeSettings& settings() const { return settings_; }
  broker::TopicBroker& topicBroker() const { return broker_; }

  // Logs the value and puts it to the broker under `topic`; `storedTopic`, when given, is its
  // stored form (TopicBroker::storedTopic), made once by a publisher of one topic.
  void publish(const std::string& topic, const dataflow::ValueObjectPtr& value,
               const std::string* storedTopic = nullptr);
  // `component` gets the values of the topics that match `topic`.
  void subscribe(const std::shared_ptr<NativeSubscribeServer>& component, const std::string& topic);
  void unsubscribe(const NativeSubscribeServer* component);

  // TopicInputs: a topic is taken when a subscription component matches it; a value is
  // refused when one of those components' settings refuses it.
  bool takes(const std::string& topic) const override;
  void check(const std::string& topic, const dataflow::ValueObjectInterface& value) const override;

  // Joins the simulation listeners and follows their state.
  void start() override;
  void stop() override;
  // Leaves the broker and ends the write workers.
  void destroy() override;

  void simulationStateChanged(const dataflow::SimulationEvent& event) override;
  bool getSimulationFlag() const { return simulationFlag_.load(); }

 private:
  class BrokerListener;
  struct Pattern {
    broker::TopicPattern pattern;
    std::shared_ptr<NativeSubscribeServer> component;
  };

  // On the broker's delivering thread.
  void valueDelivered(const std::string& topic, const dataflow::ValueObjectPtr& value);
  // On a write worker.
  void deliver(const std::string& topic, const dataflow::ValueObjectPtr& value);
  std::vector<std::shared_ptr<NativeSubscribeServer>> subscribersOf(const std::string& topic) const;
  void leaveBroker();

  broker::TopicBroker& broker_;
  const BridgeSettings settings_;
  std::shared_ptr<BrokerListener> brokerListener_;
  std::shared_ptr<dataflow::DataSource::Writable> errors_;
  std::shared_ptr<dataflow::DataSource::Writable> messageArrived_;
  std::atomic<bool> simulationFlag_{true};

  mutable std::mutex subscriptionsMutex_;
  // Most topics are plain names: found by key; patterns with wildcards are matched in turn.
  std::unordered_map<std::string, std::vector<std::shared_ptr<NativeSubscribeServer>>> byTopic_;
  std::vector<Pattern> patterns_;

  std::mutex writesMutex_;
  std::unique_ptr<TopicWriteQueue> writes_;
};

}  // namespace corvane::bridge
