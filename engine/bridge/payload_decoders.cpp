#include "engine/bridge/payload_decoders.h"

#include <exception>
#include <map>
#include <mutex>
#include <optional>

#include <log4cxx/logger.h>
#include <nlohmann/json.hpp>

#include "engine/bridge/native_subscribe_server.h"
#include "engine/broker/topic_inputs.h"
#include "engine/common/json_reading.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/connector.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/long_value_object.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/secs_format_value_object.h"
#include "engine/secs/json_encode_decode.h"
#include "engine/secs/secs_format_list.h"

namespace corvane::bridge {
namespace {

using dataflow::ValueObjectInterface;
using dataflow::ValueObjectPtr;

log4cxx::LoggerPtr decoderLog() {
  static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("NativeLogger");
  return logger;
}

bool isText(const ValueObjectInterface& value) { return value.getType() == ValueObjectInterface::STRINGTYPE; }

// The trimmed text of a text payload; nothing (logged) when it is larger than the bound.
std::optional<std::string> boundedText(const ValueObjectInterface& raw, std::size_t maxBytes, const std::string& topic) {
  std::string text = raw.getStringValue();
  if (text.size() > maxBytes) {
    LOG4CXX_ERROR(decoderLog(), "Payload of " << text.size() << " bytes to topic \"" << topic << "\" exceeds the limit of "
                                              << maxBytes << " bytes; ignored");
    return std::nullopt;
  }
  return std::string(common::javaTrim(text));
}

// Triggers pass the changed-values filter every time.
ValueObjectPtr triggerValue() {
  auto value = dataflow::LongValueObject::ofInt(1);
  value->setAlwaysSend(true);
  return value;
}

void logRejected(const std::string& topic, const char* what, const std::exception& failure) {
  LOG4CXX_ERROR(decoderLog(), "Payload to topic \"" << topic << "\" is not " << what << "; ignored: " << failure.what());
}

// The bean that the component's "sendMessage" connection feeds, if any.
std::shared_ptr<runtime::ORVOMessageBean> sendingBean(const NativeSubscribeServer& component) {
  for (const dataflow::ConnectorPtr& connector : component.getConnectors()) {
    if (connector->getInPortName() != "sendMessage") continue;
    if (auto bean = std::dynamic_pointer_cast<runtime::ORVOMessageBean>(connector->getTarget())) return bean;
  }
  return nullptr;
}

// Trigger data written as one flat object, {"A":"1"}: each member is a data value. Nothing when
// the text is anything else (the "values" form included, which has its own reader).
std::optional<std::map<std::string, std::string>> flatTriggerData(const std::string& text) {
  const std::optional<nlohmann::json> object = common::parseJsonIfValid(text);
  if (!object || !object->is_object() || object->contains("values")) return std::nullopt;
  std::map<std::string, std::string> values;
  for (const auto& [name, value] : object->items()) {
    if (value.is_string()) {
      values[name] = value.get<std::string>();
    } else if (value.is_number() || value.is_boolean()) {
      values[name] = value.dump();
    } else {
      return std::nullopt;
    }
  }
  return values;
}

constexpr const char* kBlankList = "blank, not the JSON text of a list";

// The trimmed text of a payload that a publish hands over, refused when it is larger than the bound.
std::string checkedText(const ValueObjectInterface& raw, std::size_t maxBytes) {
  std::string text = raw.getStringValue();
  if (text.size() > maxBytes) {
    throw broker::TopicWriteRefused("the payload of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                                    std::to_string(maxBytes) + " bytes");
  }
  return std::string(common::javaTrim(text));
}

std::mutex& parameterMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

ValueObjectPtr SecsFormat00PayloadDecoder::decode(const NativeSubscribeServer&, const std::string& topic,
                                                  const ValueObjectPtr& raw) const {
  if (!isText(*raw)) {
    LOG4CXX_ERROR(decoderLog(), "Payload to topic \"" << topic << "\" is not a JSON text of a list; ignored");
    return nullptr;
  }
  const std::optional<std::string> text = boundedText(*raw, maxPayloadBytes(), topic);
  if (!text) return nullptr;
  if (text->empty()) {
    LOG4CXX_ERROR(decoderLog(), "Payload to topic \"" << topic << "\" is " << kBlankList << "; ignored");
    return nullptr;
  }
  try {
    return std::make_shared<runtime::SecsFormatValueObject>(secs::JSONEncodeDecode::decodeSecsFormat00(*text));
  } catch (const std::exception& failure) {
    logRejected(topic, "a JSON list", failure);
    return nullptr;
  }
}

void SecsFormat00PayloadDecoder::check(const ValueObjectInterface& raw) const {
  if (!isText(raw)) throw broker::TopicWriteRefused("the payload is not a JSON text of a list");
  const std::string text = checkedText(raw, maxPayloadBytes());
  if (text.empty()) throw broker::TopicWriteRefused(std::string("the payload is ") + kBlankList);
  try {
    secs::JSONEncodeDecode::decodeSecsFormat00(text);
  } catch (const std::exception& failure) {
    throw broker::TopicWriteRefused(std::string("the payload is not a JSON list: ") + failure.what());
  }
}

ValueObjectPtr TriggerPayloadDecoder::decode(const NativeSubscribeServer&, const std::string& topic,
                                             const ValueObjectPtr& raw) const {
  // A value that is no text (a flag, a number) is a plain trigger.
  if (!isText(*raw)) return triggerValue();
  const std::optional<std::string> text = boundedText(*raw, maxPayloadBytes(), topic);
  if (!text) return nullptr;
  ValueObjectPtr value = triggerValue();
  if (text->empty()) return value;
  std::map<std::string, std::string> data;
  try {
    data = secs::JSONEncodeDecode::decodeDVVALs(*text);
  } catch (const std::exception& failure) {
    auto flat = flatTriggerData(*text);
    if (!flat) {
      logRejected(topic, "trigger data", failure);
      return nullptr;
    }
    data = std::move(*flat);
  }
  for (const auto& [name, dataValue] : data) value->setProperty(name, dataValue);
  return value;
}

void SendMessagePayloadDecoder::check(const ValueObjectInterface& raw) const {
  if (!isText(raw)) return;
  const std::string text = checkedText(raw, maxPayloadBytes());
  // A blank payload sends the message with the parameters it has.
  if (text.empty()) return;
  try {
    secs::JSONEncodeDecode::decodeMessage(text);
  } catch (const std::exception& failure) {
    throw broker::TopicWriteRefused(std::string("the payload is not message parameters: ") + failure.what());
  }
}

ValueObjectPtr SendMessagePayloadDecoder::decode(const NativeSubscribeServer& component, const std::string& topic,
                                                const ValueObjectPtr& raw) const {
  // A value that is no text sends the message with the parameters it has.
  if (!isText(*raw)) return triggerValue();
  const std::optional<std::string> text = boundedText(*raw, maxPayloadBytes(), topic);
  if (!text) return nullptr;
  const std::shared_ptr<runtime::ORVOMessageBean> bean = sendingBean(component);
  if (!bean || text->empty()) return triggerValue();
  std::map<std::string, secs::SecsFormatPtr> parameters;
  try {
    parameters = secs::JSONEncodeDecode::decodeMessage(*text);
  } catch (const std::exception& failure) {
    logRejected(topic, "message parameters", failure);
    return nullptr;
  }
  const std::lock_guard lock(parameterMutex());
  for (auto& [name, item] : parameters) {
    // The name is looked up among the bean's fields only; an unknown one chooses nothing.
    try {
      bean->setItem(name, std::move(item));
    } catch (const std::exception& failure) {
      LOG4CXX_WARN(decoderLog(), "Parameter \"" << name << "\" of topic \"" << topic << "\" not set on "
                                               << bean->getName() << ": " << failure.what());
    }
  }
  return triggerValue();
}

}  // namespace corvane::bridge
