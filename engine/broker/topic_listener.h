// TopicListener is the receiver of a broker subscription. The broker calls it synchronously on
// the thread that published (or subscribed), with no broker lock held, so an implementation may
// subscribe, unsubscribe, publish or read from inside a delivery; it must be safe to call from
// any thread, and a slow one delays the publisher. The value is the object the broker stores,
// shared with every other listener: treat it as read-only.
#pragma once

#include <string>

#include "engine/dataflow/value_object_interface.h"

namespace corvane::broker {

class TopicListener {
 public:
  virtual ~TopicListener() = default;

  // `topic` is the lower-cased, trimmed topic under which `value` was stored.
  virtual void topicValueChanged(const std::string& topic,
                                 const dataflow::ValueObjectPtr& value) = 0;
};

}  // namespace corvane::broker
