/*
 * Brings the values of one topic into an engine component through a connector. An application's
 * write is dealt with in two stages: checkWrite lets the decoder or the connected settings refuse
 * it up front, and messageArrived later turns it into a value of this component's own. Topic and
 * decoder share a mutex that is held only to copy or replace them, so decoding and passing on run
 * unlocked.
 */
#include "engine/bridge/native_subscribe_server.h"

#include <exception>

#include <log4cxx/logger.h>

#include "engine/bridge/native_device_server.h"
#include "engine/broker/topic_inputs.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/string_value_object.h"
#include "engine/runtime/checked_settings.h"

namespace corvane::bridge {
namespace {

log4cxx::LoggerPtr subscribeLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeLogger");
  return logger;
}

}  // namespace

// The output "Topic" is made here and not in the constructor; messageArrived uses it without a
// null check.
std::shared_ptr<NativeSubscribeServer> NativeSubscribeServer::create(std::weak_ptr<NativeDeviceServer> deviceServer) {
  auto component = std::make_shared<NativeSubscribeServer>(Passkey{}, std::move(deviceServer));
  component->topicOutput_ = dataflow::DataSource::Writable::create("Topic");
  component->addDataSource(component->topicOutput_);
  return component;
}

NativeSubscribeServer::NativeSubscribeServer(Passkey, std::weak_ptr<NativeDeviceServer> deviceServer)
    : deviceServer_(std::move(deviceServer)) {}

std::string NativeSubscribeServer::getTopic() const {
  const std::lock_guard lock(mutex_);
  return topic_;
}

void NativeSubscribeServer::setTopic(const std::string& topic) {
  const std::lock_guard lock(mutex_);
  topic_ = topic;
}

std::shared_ptr<const NativePayloadDecoderInterface> NativeSubscribeServer::getPayloadDecoder() const {
  const std::lock_guard lock(mutex_);
  return decoder_;
}

void NativeSubscribeServer::setPayloadDecoder(std::shared_ptr<const NativePayloadDecoderInterface> decoder) {
  const std::lock_guard lock(mutex_);
  decoder_ = std::move(decoder);
}

void NativeSubscribeServer::messageArrived(const std::string& topic, const dataflow::ValueObjectPtr& raw,
                                           const dataflow::ValueObjectPtr& value) {
  try {
    topicOutput_->setValueObject(std::make_shared<dataflow::StringValueObject>(topic));
  } catch (const std::exception& failure) {
    LOG4CXX_ERROR(subscribeLog(), "Topic of " << getName() << " not set: " << failure.what());
  }
  if (value->getProperty(std::string(DO_NOT_PUBLISH))) return;
  const auto decoder = getPayloadDecoder();
  // Every subscriber marks a value of its own: the broker's value is shared with everyone else.
  dataflow::ValueObjectPtr own = decoder ? decoder->decode(*this, topic, raw) : value->copy();
  // A decoder may return null to say that there is nothing to write; the component's own value
  // then stays as it was.
  if (!own) return;
  // Marked before it is set, because setting it passes it on to the connectors.
  own->setProperty(std::string(DO_NOT_PUBLISH), true);
  setValueObject(std::move(own));
}

// Without a decoder, the value is shown to each connected target that checks its settings; other
// targets have no say.
void NativeSubscribeServer::checkWrite(const dataflow::ValueObjectInterface& value) const {
  if (const auto decoder = getPayloadDecoder()) {
    decoder->check(value);
    return;
  }
  for (const auto& connector : getConnectors()) {
    const auto target = connector->getTarget();
    const auto* settings = dynamic_cast<const runtime::CheckedSettings*>(target.get());
    if (settings == nullptr) continue;
    try {
      settings->checkSetting(connector->getInPortName(), value);
    } catch (const std::exception& refusal) {
      // Whatever exception the setting throws, the caller sees the one type that stands for a
      // refused write.
      throw broker::TopicWriteRefused(refusal.what());
    }
  }
}

void NativeSubscribeServer::setValueObject(dataflow::ValueObjectPtr value) { setValueObjectInternal(std::move(value)); }

// Unsubscribed first, so later deliveries no longer find the component. One that copied its
// subscriber list earlier may still arrive.
void NativeSubscribeServer::stop() {
  if (auto server = deviceServer_.lock()) server->unsubscribe(this);
  SimpleDataSource::stop();
}

}  // namespace corvane::bridge
