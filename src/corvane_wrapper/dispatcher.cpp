/*
 * Turns a broker delivery into a call of the application's C callback. The wrapper id leads to the
 * instance's state, the listener's UUID to the callback, and the converted value is released to
 * that callback, which then owns it. A failed conversion is written to standard error and the
 * callback is not called.
 */
#include "src/corvane_wrapper/dispatcher.h"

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
    // Normal after unsubscribe has taken the entry while a delivery was under way.
    if (!callback) return;
    const std::string text = textFromEngine(topic);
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
