#include "engine/broker/topic_broker.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "engine/broker/native_topic_listener.h"
#include "engine/common/topic_text.h"
#include "engine/dataflow/value_object.h"

namespace corvane::broker {
namespace {

using dataflow::ValueObjectInterface;
using dataflow::ValueObjectPtr;

log4cxx::LoggerPtr logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("TopicBroker");
  return instance;
}

// Changes the object it is given, so pass only a value that nobody else holds yet.
ValueObjectPtr placeholder(ValueObjectPtr value, std::int32_t quality) {
  value->setQuality(quality);
  return value;
}

// One listener's failure must not keep the value from the others. Among the listeners are the
// front end's, which run the application's callbacks, so anything may come out of them.
void deliver(TopicListener& listener, const std::string& topic,
             const ValueObjectPtr& value) noexcept {
  // deliver is noexcept, so an exception of any type that got past these handlers would call
  // std::terminate.
  try {
    listener.topicValueChanged(topic, value);
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(logger(), "Listener failed on topic \"" << topic << "\": " << error.what());
  } catch (...) {
    LOG4CXX_ERROR(logger(),
                  "Listener failed on topic \"" << topic << "\" with an unknown exception");
  }
}

}  // namespace

TopicBroker::TopicBroker() : listeners_(std::make_shared<const Subscriptions>()) {}

TopicBroker& TopicBroker::getInstance() {
  // Engine threads publish until the process ends, so the broker is never destroyed.
  static TopicBroker* const instance = std::make_unique<TopicBroker>().release();
  return *instance;
}

void TopicBroker::subscribe(std::string_view topic, std::shared_ptr<TopicListener> listener) {
  if (!listener) throw std::invalid_argument("TopicBroker::subscribe needs a listener");
  // Built before the lock is taken, so lower-casing and parsing the pattern do not hold up other
  // users of the list.
  const auto pair = std::make_shared<const TopicListenerPair>(topic, std::move(listener));
  {
    std::lock_guard lock(listenersMutex_);
    const bool present = std::any_of(listeners_->begin(), listeners_->end(),
                                     [&](const auto& existing) { return *existing == *pair; });
    if (!present) {
      auto next = std::make_shared<Subscriptions>(*listeners_);
      next->push_back(pair);
      listeners_ = std::move(next);
    }
  }
  // Collected first so that the listener runs without the table lock.
  std::vector<std::pair<std::string, ValueObjectPtr>> current;
  {
    // This read must come after the list swap above. A value stored before it is found here; one
    // stored later belongs to a put whose snapshot is taken later still and so contains the pair.
    // With the two steps reversed, a value could slip between them unseen.
    std::shared_lock lock(tableMutex_);
    for (const auto& [stored, value] : brokerHashMap_) {
      if (value->getQuality() == ValueObjectInterface::QUALITY_GOOD && pair->matches(stored)) {
        current.emplace_back(stored, value);
      }
    }
  }
  for (const auto& [stored, value] : current) deliver(*pair->topicListener(), stored, value);
}

// Trimming first is the same as trimming the lower-cased text (the trimmed characters have no
// case and never come out of lower-casing) and saves a copy.
std::string TopicBroker::storedTopic(std::string_view topic) {
  return common::javaLowerCase(common::javaTrim(topic));
}

ValueObjectPtr TopicBroker::put(std::string_view topic, ValueObjectPtr value) {
  return putStoredTopic(storedTopic(topic), std::move(value));
}

ValueObjectPtr TopicBroker::putStoredTopic(const std::string& storedTopic, ValueObjectPtr value) {
  if (!value) throw std::invalid_argument("TopicBroker::put needs a value object");
  return putStored(storedTopic, std::move(value));
}

ValueObjectPtr TopicBroker::putStored(const std::string& key, ValueObjectPtr value) {
  ValueObjectPtr previous;
  {
    std::unique_lock lock(tableMutex_);
    auto [entry, inserted] = brokerHashMap_.try_emplace(key, value);
    if (!inserted) previous = std::exchange(entry->second, value);
  }
  if (value->getQuality() == ValueObjectInterface::QUALITY_GOOD) {
    const auto snapshot = subscriptions();
    for (const auto& pair : *snapshot) {
      if (pair->matches(key)) deliver(*pair->topicListener(), key, value);
    }
  }
  return previous;
}

void TopicBroker::publish(std::string_view topic, std::string text) {
  putChecked(topic, std::make_shared<dataflow::StringValueObject>(std::move(text)));
}

void TopicBroker::publish(std::string_view topic, std::vector<std::uint8_t> bytes) {
  putChecked(topic, std::make_shared<dataflow::BinaryValueObject>(std::move(bytes)));
}

void TopicBroker::publish(std::string_view topic, std::int64_t value) {
  putChecked(topic, std::make_shared<dataflow::LongValueObject>(value));
}

void TopicBroker::publishFlag(std::string_view topic, bool flag) {
  putChecked(topic, dataflow::LongValueObject::ofBoolean(flag));
}

void TopicBroker::publishDouble(std::string_view topic, double value) {
  putChecked(topic, std::make_shared<dataflow::DoubleValueObject>(value));
}

void TopicBroker::publishObject(std::string_view topic, std::string jsonText) {
  auto value = std::make_shared<dataflow::StringValueObject>(std::move(jsonText));
  value->setProperty("JSON", "true");
  putChecked(topic, std::move(value));
}

void TopicBroker::putChecked(std::string_view topic, ValueObjectPtr value) {
  // Checked before it is stored: a refused setting must not sit on its topic as if it held.
  // The topic is lower-cased once for the check and the store.
  const std::string key = storedTopic(topic);
  if (const auto engineInputs = inputs()) engineInputs->check(key, *value);
  putStored(key, std::move(value));
}

void TopicBroker::setInputs(std::weak_ptr<const TopicInputs> inputs) {
  std::lock_guard lock(inputsMutex_);
  inputs_ = std::move(inputs);
}

void TopicBroker::clearInputs(const TopicInputs* inputs) {
  std::lock_guard lock(inputsMutex_);
  const auto current = inputs_.lock();
  if (!current || current.get() == inputs) inputs_.reset();
}

std::shared_ptr<const TopicInputs> TopicBroker::inputs() const {
  std::lock_guard lock(inputsMutex_);
  return inputs_.lock();
}

bool TopicBroker::takesWrites(std::string_view topic) const {
  const auto engineInputs = inputs();
  return engineInputs && engineInputs->takes(storedTopic(topic));
}

ValueObjectPtr TopicBroker::get(std::optional<std::string_view> topic) const {
  // Only a missing topic ends here; an empty string is looked up like any other topic.
  if (!topic) {
    return placeholder(dataflow::LongValueObject::ofBoolean(false),
                       ValueObjectInterface::QUALITY_COMM_FAILURE);
  }
  const std::string key = storedTopic(*topic);
  {
    std::shared_lock lock(tableMutex_);
    if (const auto entry = brokerHashMap_.find(key); entry != brokerHashMap_.end())
      return entry->second;
  }
  return placeholder(dataflow::LongValueObject::ofShort(-32768),
                     ValueObjectInterface::QUALITY_OUT_OF_SERVICE);
}

// Parses the pattern on each call and trims neither text. "Line/A" matches "line/+", but "a/b/c"
// does not match "a/+", because the rest "b/c" contains a slash; "a/#" accepts it.
bool TopicBroker::compareTopic(std::string_view actualTopic, std::string_view subscribedTopic) {
  return TopicPattern(common::javaLowerCase(subscribedTopic))
      .matches(common::javaLowerCase(actualTopic));
}

void TopicBroker::removeListener(std::string_view topic,
                                 const std::shared_ptr<TopicListener>& listener) {
  // Going through a pair gives the topic the same lower-casing as in subscribe, so "Line/+"
  // removes "line/+". A null listener equals no entry, since subscribe refuses null.
  const TopicListenerPair removed(topic, listener);
  std::lock_guard lock(listenersMutex_);
  auto next = std::make_shared<Subscriptions>();
  std::copy_if(listeners_->begin(), listeners_->end(), std::back_inserter(*next),
               [&](const auto& pair) { return !(*pair == removed); });
  if (next->size() != listeners_->size()) listeners_ = std::move(next);
}

void TopicBroker::removeListener(std::string_view topic, std::span<const std::uint8_t> uuidBytes) {
  // The listener leaves the UUID map even when the topic fits none of its subscriptions, so a
  // second call with the same bytes does nothing.
  if (auto listener = NativeTopicListener::removeUUID(uuidBytes)) removeListener(topic, listener);
}

std::shared_ptr<const TopicBroker::Subscriptions> TopicBroker::subscriptions() const {
  std::lock_guard lock(listenersMutex_);
  // The copied pointer keeps this list alive for the caller after a later change has replaced it.
  return listeners_;
}

}  // namespace corvane::broker
