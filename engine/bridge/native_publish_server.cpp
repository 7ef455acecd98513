/*
 * Passes values that arrive at the value in-port, or are set on the component, to the device
 * server, and remembers the last one.
 */
#include "engine/bridge/native_publish_server.h"

#include "engine/bridge/native_device_server.h"
#include "engine/broker/topic_broker.h"

namespace corvane::bridge {

NativePublishServer::NativePublishServer(std::string topic, std::weak_ptr<NativeDeviceServer> deviceServer)
    : topic_(std::move(topic)),
      storedTopic_(broker::TopicBroker::storedTopic(topic_)),
      deviceServer_(std::move(deviceServer)) {}

dataflow::ValueObjectPtr NativePublishServer::getLastValue() const {
  const std::lock_guard lock(mutex_);
  return lastValue_;
}

void NativePublishServer::valueChanged(int32_t location, const dataflow::ValueChangedEvent& event) {
  if (location != VALUE_INPUT_LOCATION) return SimpleManipulator::valueChanged(location, event);
  if (event.getValueObject()) publishValue(event.getValueObject());
}

void NativePublishServer::setValueObject(dataflow::ValueObjectPtr value) {
  if (value) publishValue(value);
}

// The mutex covers only lastValue_. The put delivers synchronously, and a listener that calls
// getLastValue on this thread would deadlock if the mutex were still held. The value is remembered
// even when it cannot be put because the server is gone.
void NativePublishServer::publishValue(const dataflow::ValueObjectPtr& value) {
  {
    const std::lock_guard lock(mutex_);
    lastValue_ = value;
  }
  if (storedTopic_.empty()) return;
  if (auto server = deviceServer_.lock()) server->publish(topic_, value, &storedTopic_);
}

}  // namespace corvane::bridge
