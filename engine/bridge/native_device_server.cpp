/*
 * Moves values both ways between the engine's components and the topic broker. An outgoing value
 * is logged and put to the broker on the caller's thread. An incoming one reaches the catch-all
 * listener, is queued under its topic, and a pool worker hands it to the components whose topics
 * match. A thread-local marker, set around each outgoing put, lets the listener tell the engine's
 * own value from an application's. The subscriptions and the write queue each have their own
 * mutex, and neither is held while a component is called.
 */
#include "engine/bridge/native_device_server.h"

#include <algorithm>
#include <exception>

#include <log4cxx/logger.h>

#include "engine/bridge/native_subscribe_server.h"
#include "engine/common/log_line.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/array_value_object.h"
#include "engine/dataflow/ntp_date.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/secs/logged_text.h"

namespace corvane::bridge {
namespace {

log4cxx::LoggerPtr nativeLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeLogger");
  return logger;
}

// The value this thread is putting to the broker on the engine's behalf: the catch-all listener
// sees it come back synchronously and leaves it alone. A value the application publishes from
// inside that delivery is another object, so it is still written.
thread_local const dataflow::ValueObjectInterface* enginePublishing = nullptr;

// Sets the marker for one scope and then puts the former one back. Publishes can nest, since a
// delivery may publish in turn; when the inner put returns, the outer value has to be marked
// again. A copy would restore the marker a second time, so copying is ruled out.
class EnginePublishing {
 public:
  explicit EnginePublishing(const dataflow::ValueObjectInterface* value) : previous_(enginePublishing) {
    enginePublishing = value;
  }
  ~EnginePublishing() { enginePublishing = previous_; }
  EnginePublishing(const EnginePublishing&) = delete;
  EnginePublishing& operator=(const EnginePublishing&) = delete;

 private:
  const dataflow::ValueObjectInterface* previous_;
};

// For the log only: a value's text never stops its publish.
std::string logText(const dataflow::ValueObjectInterface& value) {
  try {
    return secs::loggedText(value.getStringValue());
  } catch (const std::exception& failure) {
    return std::string("(no text: ") + failure.what() + ")";
  }
}

// "Publishing at: {date} to topic "{topic}" value {text}", in one text: a dozen for each event.
std::string publishingLine(const std::string& topic, const dataflow::ValueObjectInterface& value) {
  std::string line = "Publishing at: ";
  line += dataflow::NTPDate::toString(dataflow::NTPDate::now());
  line += " to topic \"";
  line += topic;
  line += "\" value ";
  line += logText(value);
  return line;
}

bool hasWildcard(std::string_view pattern) { return pattern.find_first_of("+#") != std::string_view::npos; }

}  // namespace

// Holds the server weakly because the server owns this listener: a strong pointer would be a cycle
// that keeps both alive. Once the server is going away, lock() gives null and the value is passed
// over.
class NativeDeviceServer::BrokerListener : public broker::TopicListener {
 public:
  explicit BrokerListener(std::weak_ptr<NativeDeviceServer> server) : server_(std::move(server)) {}

  void topicValueChanged(const std::string& topic, const dataflow::ValueObjectPtr& value) override {
    if (value.get() == enginePublishing) return;
    if (auto server = server_.lock()) server->valueDelivered(topic, value);
  }

 private:
  std::weak_ptr<NativeDeviceServer> server_;
};

// Set-up is kept out of the constructor because the listener needs a weak pointer to the finished
// shared object. The outputs are made before the subscription to "#", since from then on a
// delivery can reach messageArrived_ on a worker.
std::shared_ptr<NativeDeviceServer> NativeDeviceServer::create(broker::TopicBroker& broker,
                                                               const BridgeSettings& settings) {
  auto server = std::make_shared<NativeDeviceServer>(Passkey{}, broker, settings);
  server->setName(std::string(NAME));
  server->errors_ = dataflow::DataSource::Writable::create("Errors");
  server->errors_->setValueObject(std::make_shared<dataflow::StringValueObject>(""));
  server->messageArrived_ = dataflow::DataSource::Writable::create("MessageArrived");
  server->addDataSource(server->errors_);
  server->addDataSource(server->messageArrived_);
  server->brokerListener_ = std::make_shared<BrokerListener>(server);
  broker.subscribe("#", server->brokerListener_);
  broker.setInputs(server);
  return server;
}

NativeDeviceServer::NativeDeviceServer(Passkey, broker::TopicBroker& broker, const BridgeSettings& settings)
    : broker_(broker),
      settings_(settings),
      writes_(std::make_unique<TopicWriteQueue>(settings.writeWorkers, settings.maxPendingWrites, "Subscription Update")) {}

// Also covers a server released without destroy(). After destroy() the queue is already gone, so
// there is nothing left to join.
NativeDeviceServer::~NativeDeviceServer() { leaveBroker(); }

// The value must not be null: it is dereferenced for the log line before the put.
void NativeDeviceServer::publish(const std::string& topic, const dataflow::ValueObjectPtr& value,
                                 const std::string* storedTopic) {
  CORVANE_LOG(nativeLog(), log4cxx::Level::getInfo(), publishingLine(topic, *value));
  // A named object, so the marker lasts until the put has returned. A temporary would end at once,
  // and the value would be queued as an application's write.
  const EnginePublishing mark(value.get());
  if (storedTopic) {
    broker_.putStoredTopic(*storedTopic, value);
  } else {
    broker_.put(topic, value);
  }
}

// Plain topics go into the map under their lower-cased text, where one lookup finds them; only
// patterns with "+" or "#" are tried one by one. Duplicates are not filtered: a component
// subscribed twice to a topic gets each value twice.
void NativeDeviceServer::subscribe(const std::shared_ptr<NativeSubscribeServer>& component, const std::string& topic) {
  LOG4CXX_INFO(nativeLog(), "Subscribing to topic \"" << topic << "\" server " << component->getName());
  const std::string pattern = common::javaLowerCase(topic);
  const std::lock_guard lock(subscriptionsMutex_);
  if (hasWildcard(pattern)) {
    patterns_.push_back({broker::TopicPattern(pattern), component});
  } else {
    byTopic_[pattern].push_back(component);
  }
}

// Drops all entries of the component, plain and wildcard, and removes topics left without
// subscribers. Taking the iterator that erase returns is needed, since the erased one is no longer
// valid.
void NativeDeviceServer::unsubscribe(const NativeSubscribeServer* component) {
  const std::lock_guard lock(subscriptionsMutex_);
  std::erase_if(patterns_, [component](const Pattern& entry) { return entry.component.get() == component; });
  for (auto entry = byTopic_.begin(); entry != byTopic_.end();) {
    std::erase_if(entry->second, [component](const auto& subscriber) { return subscriber.get() == component; });
    entry = entry->second.empty() ? byTopic_.erase(entry) : std::next(entry);
  }
}

// Returns a copy, so the callers work without the lock. A component they call may subscribe or
// unsubscribe, which takes the same mutex, and the copied pointers keep a component alive that is
// unsubscribed meanwhile.
std::vector<std::shared_ptr<NativeSubscribeServer>> NativeDeviceServer::subscribersOf(const std::string& topic) const {
  const std::lock_guard lock(subscriptionsMutex_);
  std::vector<std::shared_ptr<NativeSubscribeServer>> subscribers;
  if (auto entry = byTopic_.find(topic); entry != byTopic_.end()) subscribers = entry->second;
  for (const Pattern& entry : patterns_) {
    if (entry.pattern.matches(topic)) subscribers.push_back(entry.component);
  }
  return subscribers;
}

bool NativeDeviceServer::takes(const std::string& topic) const { return !subscribersOf(topic).empty(); }

// The first refusal leaves the loop as an exception and so refuses the write for all subscribers.
void NativeDeviceServer::check(const std::string& topic, const dataflow::ValueObjectInterface& value) const {
  for (const auto& subscriber : subscribersOf(topic)) subscriber->checkWrite(value);
}

// The lock is held across the submit so that leaveBroker cannot take the queue away in between.
// After that the queue is null and values are passed over without a message.
void NativeDeviceServer::valueDelivered(const std::string& topic, const dataflow::ValueObjectPtr& value) {
  const std::lock_guard lock(writesMutex_);
  if (!writes_) return;
  // Weak: a waiting write must not keep the server, and with it the pool, alive.
  std::weak_ptr<NativeDeviceServer> self = std::static_pointer_cast<NativeDeviceServer>(shared_from_this());
  // Topic and value are captured by copy because the task runs later, on another thread.
  if (!writes_->submit(topic, [self, topic, value] {
        if (auto server = self.lock()) server->deliver(topic, value);
      })) {
    LOG4CXX_ERROR(nativeLog(), "Too many writes waiting: the value published to topic \"" << topic << "\" was dropped");
  }
}

// Failures are kept apart: an error in setting "MessageArrived" does not stop the writes, and one
// subscriber's error does not stop those after it. The output gets a copy, so it never shares the
// broker's value object.
void NativeDeviceServer::deliver(const std::string& topic, const dataflow::ValueObjectPtr& value) {
  try {
    messageArrived_->setValueObject(std::make_shared<dataflow::ArrayValueObject>(
        dataflow::ValueObjectList{std::make_shared<dataflow::StringValueObject>(topic), value->copy()}));
  } catch (const std::exception& failure) {
    LOG4CXX_ERROR(nativeLog(), "MessageArrived not set for topic \"" << topic << "\": " << failure.what());
  }
  for (const auto& subscriber : subscribersOf(topic)) {
    try {
      subscriber->messageArrived(topic, value, value);
    } catch (const std::exception& failure) {
      LOG4CXX_ERROR(nativeLog(), "Writing topic \"" << topic << "\" into " << subscriber->getName()
                                                    << " failed: " << failure.what());
    }
  }
}

// Needs a server held by a shared_ptr, as create makes it; shared_from_this throws otherwise.
void NativeDeviceServer::start() {
  dataflow::SimulationManager::getSimulationManager().addSimulationListener(
      std::static_pointer_cast<NativeDeviceServer>(shared_from_this()));
  DeviceManagerManipulator::start();
}

void NativeDeviceServer::stop() {
  dataflow::SimulationManager::getSimulationManager().removeSimulationListener(
      std::static_pointer_cast<NativeDeviceServer>(shared_from_this()));
  DeviceManagerManipulator::stop();
}

void NativeDeviceServer::destroy() {
  leaveBroker();
  DeviceManagerManipulator::destroy();
}

// The order matters: first the broker is told to stop asking and delivering, then the queue is
// taken. A delivery still under way finds writes_ null. The listener is null when create failed
// before making it, hence the test.
void NativeDeviceServer::leaveBroker() {
  broker_.clearInputs(this);
  if (brokerListener_) broker_.removeListener("#", brokerListener_);
  std::unique_ptr<TopicWriteQueue> writes;
  {
    const std::lock_guard lock(writesMutex_);
    writes.swap(writes_);
  }
  // Joined outside the lock: a running write may publish and come back to valueDelivered.
  writes.reset();
}

void NativeDeviceServer::simulationStateChanged(const dataflow::SimulationEvent& event) {
  simulationFlag_.store(event.simulating);
}

}  // namespace corvane::bridge
