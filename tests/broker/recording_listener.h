// Test helpers: a listener that records its deliveries, and one that runs a given action.
// Deliveries may arrive on any thread, so the record is locked.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/broker/topic_listener.h"

namespace corvane::broker::test_support {

struct Delivery {
  std::string topic;
  dataflow::ValueObjectPtr value;
};

class RecordingListener : public TopicListener {
 public:
  void topicValueChanged(const std::string& topic, const dataflow::ValueObjectPtr& value) override {
    std::lock_guard lock(mutex_);
    deliveries_.push_back({topic, value});
  }

  std::vector<Delivery> deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
  }

  std::vector<std::string> topics() const {
    std::vector<std::string> result;
    for (const auto& delivery : deliveries()) result.push_back(delivery.topic);
    return result;
  }

  size_t count() const {
    std::lock_guard lock(mutex_);
    return deliveries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Delivery> deliveries_;
};

class ActionListener : public TopicListener {
 public:
  using Action = std::function<void(const std::string&, const dataflow::ValueObjectPtr&)>;
  explicit ActionListener(Action action) : action_(std::move(action)) {}

  void topicValueChanged(const std::string& topic, const dataflow::ValueObjectPtr& value) override {
    action_(topic, value);
  }

 private:
  Action action_;
};

}  // namespace corvane::broker::test_support
