#include "src/corvane_wrapper/dispatcher.h"

#include "engine/common/utf8.h"
#include "src/corvane_wrapper/instance.h"
#include "src/error/error.h"
#include "src/value_object/engine_conversion.h"

namespace corvane::front {

void topicValueChanged(const broker::NativeTopicListener& listener, const std::string& topic,
                       const dataflow::ValueObjectPtr& value) {
  try {
    const auto state = InstanceRegistry::global().find(broker::NativeTopicListener::getWrapperUID());
    if (!state) return;
    const auto callback = state->callbacks.find(handleFromUuid(listener.getListenerUUID()));
    if (!callback) return;
    // A stored topic is nearly always valid UTF-8 and is handed over as it is, without a copy.
    std::string repaired;
    const std::string& text = common::isValidUtf8(topic) ? topic : (repaired = textFromEngine(topic));
    std::unique_ptr<ValueObject> converted;
    try {
      converted = fromEngine(*value);
    } catch (const Failure& failure) {
      writeErrorLine("Error getting ValueObject from jobject: " + failure.debugForm());
      return;
    }
    // No lock is held here: the callback may call any function of its instance.
    (*callback)(text.c_str(), converted.release());
  } catch (const std::exception& failure) {
    writeErrorLine(std::string("Failed to deliver topic value: ") + failure.what());
  }
}

}  // namespace corvane::front
