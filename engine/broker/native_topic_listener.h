// NativeTopicListener is the listener the C front end makes for each subscription of the
// application. Each one carries 16 random bytes, its UUID, through which the front end finds
// its callback again; every listener is held by the process-wide UUID map from creation until
// removeUUID takes it out. Deliveries go to the one dispatcher the front end registers; with
// none registered they are dropped. Every operation may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/broker/topic_listener.h"

namespace corvane::broker {

using ListenerUUID = std::array<std::uint8_t, 16>;

class NativeTopicListener final : public TopicListener {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  // Runs on the thread that delivers, with no broker lock held; it must not throw.
  using Dispatcher = void (*)(const NativeTopicListener& listener, const std::string& topic,
                              const dataflow::ValueObjectPtr& value);

  // A listener with fresh UUID bytes, already entered in the UUID map.
  static std::shared_ptr<NativeTopicListener> create();

  // Removes and returns the listener entered under bytes equal to `uuidBytes`, or null.
  static std::shared_ptr<NativeTopicListener> removeUUID(std::span<const std::uint8_t> uuidBytes);

  // The front-end instance id that the dispatcher reports back.
  static void setWrapperUID(std::int32_t id);
  static std::int32_t getWrapperUID();

  // Sets the function that receives every delivery to a native listener.
  static void registerNatives(Dispatcher dispatcher);

  NativeTopicListener(Passkey, const ListenerUUID& uuid) : listenerUUID_(uuid) {}

  const ListenerUUID& getListenerUUID() const { return listenerUUID_; }

  void topicValueChanged(const std::string& topic, const dataflow::ValueObjectPtr& value) override;

 private:
  const ListenerUUID listenerUUID_;
};

}  // namespace corvane::broker
