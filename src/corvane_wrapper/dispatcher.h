// The native dispatcher: the broker calls it for every delivery to a NativeTopicListener, on
// the publishing thread, and it calls the application's callback with a new value object. It
// holds no lock while the callback runs, and never lets a failure reach the broker.
#pragma once

#include <string>

#include "engine/broker/native_topic_listener.h"

namespace corvane::front {

void topicValueChanged(const broker::NativeTopicListener& listener, const std::string& topic,
                       const dataflow::ValueObjectPtr& value);

}  // namespace corvane::front
