// TopicListenerPair is one subscription of the broker: a pattern, lower-cased and parsed when
// the pair is made, and the listener it delivers to. Pairs are immutable and shared between the
// broker's subscription list and the snapshots that deliveries walk; any thread may read them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/broker/topic_listener.h"
#include "engine/broker/topic_pattern.h"

namespace corvane::broker {

class TopicListenerPair {
 public:
  TopicListenerPair(std::string_view topic, std::shared_ptr<TopicListener> listener);

  // The pattern as subscribed, lower-cased (not trimmed).
  const std::string& topicString() const { return pattern_.text(); }
  const std::shared_ptr<TopicListener>& topicListener() const { return topicListener_; }

  // `topic` must be in the broker's stored form (lower-cased and trimmed).
  bool matches(std::string_view topic) const { return pattern_.matches(topic); }

  // The same listener object and the same pattern text.
  bool operator==(const TopicListenerPair& other) const {
    return topicListener_ == other.topicListener_ && topicString() == other.topicString();
  }

 private:
  TopicPattern pattern_;
  std::shared_ptr<TopicListener> topicListener_;
};

}  // namespace corvane::broker
