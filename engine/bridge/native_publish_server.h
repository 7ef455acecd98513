// NativePublishServer is the component that publishes one engine output under its topic: every
// value its in-port "valueInput" receives, or that is set on it, is kept as the last published
// value and put to the broker through the device server. Its own value stays as it was made.
// Made by the bridge, owned by its container; values arrive on the threads that change the
// engine's outputs and on the periodic republisher.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/dataflow/manipulator.h"

namespace corvane::bridge {

class NativeDeviceServer;

class NativePublishServer : public dataflow::SimpleManipulator {
 public:
  NativePublishServer(std::string topic, std::weak_ptr<NativeDeviceServer> deviceServer);

  std::string getClassName() const override { return "NativePublishServer"; }
  const std::string& getTopic() const { return topic_; }
  // The value published last; null before the first.
  dataflow::ValueObjectPtr getLastValue() const;

  // Location 0 ("valueInput") publishes instead of changing the own value.
  void valueChanged(int32_t location, const dataflow::ValueChangedEvent& event) override;
  void setValueObject(dataflow::ValueObjectPtr value) override;

 private:
  void publishValue(const dataflow::ValueObjectPtr& value);

  const std::string topic_;
  const std::string storedTopic_;  // the broker's form of topic_, made once
  const std::weak_ptr<NativeDeviceServer> deviceServer_;
  mutable std::mutex mutex_;
  dataflow::ValueObjectPtr lastValue_;
};

}  // namespace corvane::bridge
