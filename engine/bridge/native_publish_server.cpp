#include "engine/bridge/native_publish_server.h"

#include "engine/bridge/native_device_server.h"
#include "engine/common/topic_text.h"

namespace corvane::bridge {

NativePublishServer::NativePublishServer(std::string topic, std::weak_ptr<NativeDeviceServer> deviceServer)
    : topic_(std::move(topic)), deviceServer_(std::move(deviceServer)) {}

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

void NativePublishServer::publishValue(const dataflow::ValueObjectPtr& value) {
  {
    const std::lock_guard lock(mutex_);
    lastValue_ = value;
  }
  if (common::javaTrim(topic_).empty()) return;
  if (auto server = deviceServer_.lock()) server->publish(topic_, value);
}

}  // namespace corvane::bridge
