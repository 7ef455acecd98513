// TopicBroker is the engine's publish/subscribe hub: it keeps the last value object of every
// topic and calls the listeners whose patterns match a topic when a good value is stored
// there. Topics are stored lower-cased and trimmed and are never removed. The broker shares
// the value objects it stores with readers and listeners. Every operation may be called from
// any thread, and from inside a delivery: the table and the subscription list are locked only
// briefly, and listeners run on the calling thread with no broker lock held, from a snapshot
// of the subscriptions taken when the delivery starts (a subscription removed meanwhile may
// still get that value; one added meanwhile does not). Values put to one topic by several
// threads at once reach listeners in no fixed order. A listener that throws is logged and the
// others still get the value. The engine uses the process-wide instance; separate instances
// serve tests and benchmarks.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/broker/topic_inputs.h"
#include "engine/broker/topic_listener.h"
#include "engine/broker/topic_listener_pair.h"

namespace corvane::broker {

class TopicBroker {
 public:
  TopicBroker();
  TopicBroker(const TopicBroker&) = delete;
  TopicBroker& operator=(const TopicBroker&) = delete;

  // The process-wide broker; it lives until the process ends.
  static TopicBroker& getInstance();

  // Adds (topic pattern, listener) unless an equal subscription exists, then delivers every
  // stored good value whose topic matches, in no particular order, before returning; that
  // delivery happens also when the subscription existed already. A value put by another
  // thread meanwhile may reach the listener twice, never not at all. Throws
  // std::invalid_argument for a null listener.
  void subscribe(std::string_view topic, std::shared_ptr<TopicListener> listener);

  // Stores `value` under the topic and, when its quality is good, delivers it to every
  // matching subscription in subscription order. Returns the value the topic held before, or
  // null. Throws std::invalid_argument for a null value.
  dataflow::ValueObjectPtr put(std::string_view topic, dataflow::ValueObjectPtr value);
  // The form a topic is stored and matched in (trimmed, lower-cased), and put under a topic
  // already in that form: a publisher of one topic makes its form once instead of per value.
  static std::string storedTopic(std::string_view topic);
  dataflow::ValueObjectPtr putStoredTopic(const std::string& storedTopic, dataflow::ValueObjectPtr value);

  // put of a new value object, timestamped now with good quality: a text ('s'), the bytes
  // themselves ('b'), a boolean (a long value 1 or 0 of type 'Z'), an integer ('J') or a
  // double ('D'). The boolean and floating overloads take exactly those types, so a string
  // literal can never become a boolean. These are the application's writes: the engine's
  // inputs check the value first, and a refused one throws TopicWriteRefused and changes
  // nothing.
  void publish(std::string_view topic, std::string text);
  void publish(std::string_view topic, std::vector<std::uint8_t> bytes);
  template <std::same_as<bool> Bool>
  void publish(std::string_view topic, Bool flag) {
    publishFlag(topic, flag);
  }
  void publish(std::string_view topic, std::int64_t value);
  template <std::floating_point Floating>
  void publish(std::string_view topic, Floating value) {
    publishDouble(topic, static_cast<double>(value));
  }

  // put of a new text value holding `jsonText`, marked with the property "JSON" = "true";
  // checked like publish.
  void publishObject(std::string_view topic, std::string jsonText);

  // The engine's inputs, which check the publish calls' values; the broker keeps them weakly.
  // `clearInputs` forgets them only when they are still `inputs`.
  void setInputs(std::weak_ptr<const TopicInputs> inputs);
  void clearInputs(const TopicInputs* inputs);
  // Whether a value written to the topic reaches anything in the engine.
  bool takesWrites(std::string_view topic) const;

  // The stored value of the topic. A topic never stored gives a fresh placeholder of type 'S',
  // value -32768 and quality 2003 (out of service); no topic at all gives one of type 'Z',
  // value 0 and quality 2002 (communication failure). Placeholders are not stored.
  dataflow::ValueObjectPtr get(std::optional<std::string_view> topic) const;

  // True when `actualTopic` matches the pattern `subscribedTopic`, case ignored.
  static bool compareTopic(std::string_view actualTopic, std::string_view subscribedTopic);

  // Removes every subscription equal to (topic pattern, listener).
  void removeListener(std::string_view topic, const std::shared_ptr<TopicListener>& listener);
  // Takes the native listener with these UUID bytes out of the UUID map, then removes its
  // subscriptions to the topic pattern; nothing is removed when no listener has those bytes.
  void removeListener(std::string_view topic, std::span<const std::uint8_t> uuidBytes);

 private:
  using Subscriptions = std::vector<std::shared_ptr<const TopicListenerPair>>;

  void publishFlag(std::string_view topic, bool flag);
  void publishDouble(std::string_view topic, double value);
  // put of a non-null value under a topic already lower-cased and trimmed.
  dataflow::ValueObjectPtr putStored(const std::string& key, dataflow::ValueObjectPtr value);
  // put of the application's `value` once the engine's inputs took it.
  void putChecked(std::string_view topic, dataflow::ValueObjectPtr value);
  std::shared_ptr<const TopicInputs> inputs() const;
  std::shared_ptr<const Subscriptions> subscriptions() const;

  mutable std::shared_mutex tableMutex_;
  std::unordered_map<std::string, dataflow::ValueObjectPtr> brokerHashMap_;

  // Changes copy the list and swap it in, so a delivery walks its snapshot without a lock.
  mutable std::mutex listenersMutex_;
  std::shared_ptr<const Subscriptions> listeners_;

  mutable std::mutex inputsMutex_;
  std::weak_ptr<const TopicInputs> inputs_;
};

}  // namespace corvane::broker
