// The topic family of the C interface: subscriptions, reads and publishes on the broker.
#include <cstring>
#include <functional>
#include <string>
#include <variant>

#include "corvane/corvane.h"
#include "engine/broker/native_topic_listener.h"
#include "engine/broker/topic_broker.h"
#include "engine/broker/topic_inputs.h"
#include "engine/common/topic_text.h"
#include "engine/common/utf8.h"
#include "engine/dataflow/value_object.h"
#include "src/corvane_wrapper/instance.h"
#include "src/error/c_boundary.h"
#include "src/value_object/engine_conversion.h"
#include "src/value_object/c_buffers.h"
#include "src/value_object/value_debug.h"
#include "src/value_object/value_json.h"

using corvane::broker::TopicBroker;
using corvane::front::ErrorKind;
using corvane::front::Failure;
using corvane::front::ResultCode;
using corvane::front::toResult;
using corvane::front::ValueKind;

namespace {

using OwnedValueObject = std::unique_ptr<ValueObject>;

// Texts from the application are taken as UTF-8; invalid sequences are replaced, never refused.
std::string text(const char* bytes) { return corvane::common::toLossyUtf8(bytes); }

// The topic's value as a new record; NoSuchTopic for a topic never published (the broker's
// out-of-service placeholder, or a stored value of that quality).
OwnedValueObject read(const std::string& topic) {
  const auto value = TopicBroker::getInstance().get(topic);
  if (value->getQuality() == corvane::dataflow::ValueObjectInterface::QUALITY_OUT_OF_SERVICE) {
    throw Failure(ErrorKind::NoSuchTopic);
  }
  return corvane::front::fromEngine(*value);
}

// The shared frame of the typed reads: the value of the required kind, or nothing after the
// documented line on standard error.
template <ValueKind kind, typename Read>
auto typedRead(const char* function, CorvaneWrapper* w, const char* topic, const char* wrongKindLine,
               Read&& readPayload) -> decltype(readPayload(std::declval<const Value&>())) {
  using Result = decltype(readPayload(std::declval<const Value&>()));
  // Result{} is the neutral answer of every failed read: 0, false or 0.0 in the getters below. A
  // stored 0 and a failed read therefore return the same value, and only the line on standard
  // error tells them apart.
  if (w == nullptr || topic == nullptr) {
    corvane::front::reportNullArgument(function, w ? "topic" : "w");
    return Result{};
  }
  return corvane::front::guardValue(Result{}, [&]() -> Result {
    OwnedValueObject value;
    try {
      // Only the read stands in this inner try. A failure thrown later by readPayload goes to
      // guardValue instead and is reported as an internal error.
      value = read(text(topic));
    } catch (const Failure& failure) {
      // The line has to be written here, because guardValue reports internal failures alone and
      // would pass over a missing topic in silence. For such a topic it reads "Error getting
      // topic: NoSuchTopic".
      corvane::front::writeErrorLine("Error getting topic: " + failure.debugForm());
      return Result{};
    }
    // The kind must match exactly, since nothing is converted: get_topic_float on a topic holding
    // a Long writes its line and returns 0.0. The std::get calls in the getters rely on this
    // check.
    if (value->value.kind() != kind) {
      corvane::front::writeErrorLine(wrongKindLine + corvane::front::debugForm(*value));
      return Result{};
    }
    return readPayload(value->value);
  });
}

// Runs `publish` with the repaired topic name and sorts the outcome into a result code. A refused
// write becomes Refused, a Failure keeps the code of its own kind, and any other exception ends as
// Internal. The callable runs before this function returns, so callers may capture their arguments
// by reference.
template <typename Publish>
TResult publishFrame(const char* function, CorvaneWrapper* w, const char* topic, Publish&& publish) {
  if (w == nullptr || topic == nullptr) {
    corvane::front::reportNullArgument(function, w ? "topic" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    const std::string target = text(topic);
    try {
      publish(target);
    } catch (const Failure&) {
      // Rethrown unchanged so that guardResult can answer with the code of the failure's own kind.
      // The specific handlers have to stay ahead of the one for std::exception.
      throw;
    } catch (const corvane::broker::TopicWriteRefused& refusal) {
      // Nothing was stored: the caller learns it here, not from a log line on another thread.
      return corvane::front::reportRefusal(function, "\"" + target + "\" refused the value: " + refusal.what());
    } catch (const std::exception& failure) {
      // guardResult writes this text after "Internal error: " and returns Internal.
      throw Failure::internal(std::string("Error calling publish on broker: ") + failure.what());
    }
    return toResult(ResultCode::Success);
  });
}

// Triggers and alarms reach the engine only through components that take their topics; the
// GEMHost project has none, so a publish there would vanish while the call reported success.
TResult publishToEngineInput(const char* function, CorvaneWrapper* w, const std::string& topic,
                             const std::string& what, const std::function<void(const std::string&)>& publish) {
  // An exception from the broker's check is reported by guardValue and counts as "not taken", so
  // nothing is published when the answer is unknown.
  const bool taken = corvane::front::guardValue(false, [&] { return TopicBroker::getInstance().takesWrites(topic); });
  if (!taken) {
    corvane::front::writeErrorLine(std::string(function) + ": " + what + " is not supported here: nothing in the " +
                                   "running project takes \"" + topic + "\"");
    return toResult(ResultCode::NoSuchTopic);
  }
  return publishFrame(function, w, topic.c_str(), publish);
}

}  // namespace

extern "C" {

// Registers `cb` in two places: the instance's callback table, under a handle made from the
// listener's UUID, and the broker, under the pattern. On a delivery the dispatcher gets from the
// listener back to the callback through that handle.
CORVANE_API TResult subscribe(CorvaneWrapper* w, const char* pattern, TopicCallback cb, uint8_t handle_out[16]) {
  if (w == nullptr || pattern == nullptr || cb == nullptr || handle_out == nullptr) {
    corvane::front::reportNullArgument("subscribe", !w ? "w" : !pattern ? "pattern" : !cb ? "cb" : "handle_out");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    const std::string topicPattern = text(pattern);
    auto listener = corvane::broker::NativeTopicListener::create();
    // The dispatcher applies the same conversion to the listener's UUID when it looks up the
    // callback, so both sides have to change together.
    const auto handle = corvane::front::handleFromUuid(listener->getListenerUUID());
    w->record.state->callbacks.add(handle, {cb, topicPattern});
    // The entry exists before the broker delivers the current values, so they reach `cb` now.
    TopicBroker::getInstance().subscribe(topicPattern, listener);
    // Written last, so a callback that runs during the subscribe call above runs before the
    // application has its handle.
    std::memcpy(handle_out, handle.data(), handle.size());
    return toResult(ResultCode::Success);
  });
}

// Undoes subscribe in the opposite direction: the table entry goes first, then the broker's
// listener. Once the entry is gone, deliveries that have yet to look up their callback are
// dropped; one that has already copied it still makes its call.
CORVANE_API TResult unsubscribe(CorvaneWrapper* w, const uint8_t handle[16]) {
  if (w == nullptr || handle == nullptr) {
    corvane::front::reportNullArgument("unsubscribe", w ? "handle" : "w");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    corvane::front::Handle key;
    std::memcpy(key.data(), handle, key.size());
    const auto entry = w->record.state->callbacks.take(key);
    // An unknown handle, or one already unsubscribed, answers NullObject without a line on
    // standard error, and the broker is not asked.
    if (!entry) return toResult(ResultCode::NullObject);
    try {
      // The broker knows the listener by its UUID, so the handle's bytes are turned back. The
      // pattern comes from the entry, which is why the caller need not pass it again.
      TopicBroker::getInstance().removeListener(entry->pattern, corvane::front::uuidFromHandle(key));
    } catch (const std::exception& failure) {
      throw Failure::internal(std::string("Failed to remove listener: ") + failure.what());
    }
    return toResult(ResultCode::Success);
  });
}

// Hands the caller a new record that the caller then owns. When the read throws, `*out` keeps its
// former value; a missing topic yields NoSuchTopic through guardResult, with no line on standard
// error.
CORVANE_API TResult get(CorvaneWrapper* w, const char* topic, ValueObject** out) {
  if (w == nullptr || topic == nullptr || out == nullptr) {
    corvane::front::reportNullArgument("get", !w ? "w" : !topic ? "topic" : "out");
    return toResult(ResultCode::NullObject);
  }
  return corvane::front::guardResult([&] {
    *out = read(text(topic)).release();
    return toResult(ResultCode::Success);
  });
}

CORVANE_API bool topic_exists(CorvaneWrapper* w, const char* topic) {
  // Unlike the other functions here, this one answers false for a NULL argument without reporting
  // it.
  if (w == nullptr || topic == nullptr) return false;
  return corvane::front::guardValue(false, [&] {
    try {
      // The value is converted in full and dropped at once. A topic whose value cannot be
      // converted therefore also counts as not existing, but leaves a line on standard error.
      read(text(topic));
      return true;
    } catch (const Failure& failure) {
      // A missing topic is an ordinary answer to this question and stays silent.
      if (failure.kind() != ErrorKind::NoSuchTopic) {
        corvane::front::writeErrorLine("Error getting topic: " + failure.debugForm());
      }
      return false;
    }
  });
}

// Copies the text with its closing NUL and returns the number of bytes written, NUL included:
// "abc" returns 4 and an empty text returns 1. A return of 0 thus means failure and cannot be
// confused with an empty text.
CORVANE_API size_t get_topic_string(CorvaneWrapper* w, const char* topic, char* buffer, size_t capacity) {
  if (buffer == nullptr) {
    corvane::front::reportNullArgument("get_topic_string", "buffer");
    return 0;
  }
  return typedRead<ValueKind::String>(
      "get_topic_string", w, topic, "Topic value not a string: ", [&](const Value& value) -> size_t {
        const auto& textValue = std::get<std::string>(value.payload);
        // The caller would see a C string end at the first NUL and lose the rest, so such a text
        // is an internal failure and returns 0.
        if (textValue.find('\0') != std::string::npos) {
          throw Failure::internal("String contains an interior NUL character");
        }
        // The closing NUL needs room too: "abc" with a capacity of 3 fails, since 3 < 4. Nothing
        // is written to the buffer then, not even a shortened text.
        if (capacity < textValue.size() + 1) {
          corvane::front::writeErrorLine("Output buffer too small for string");
          return 0;
        }
        std::memcpy(buffer, textValue.c_str(), textValue.size() + 1);
        return textValue.size() + 1;
      });
}

CORVANE_API int64_t get_topic_int(CorvaneWrapper* w, const char* topic) {
  return typedRead<ValueKind::Long>("get_topic_int", w, topic, "Topic value not an integer: ",
                                    [](const Value& v) { return std::get<int64_t>(v.payload); });
}

CORVANE_API bool get_topic_bool(CorvaneWrapper* w, const char* topic) {
  return typedRead<ValueKind::Boolean>("get_topic_bool", w, topic, "Topic value not a boolean: ",
                                       [](const Value& v) { return std::get<bool>(v.payload); });
}

CORVANE_API double get_topic_float(CorvaneWrapper* w, const char* topic) {
  return typedRead<ValueKind::Double>("get_topic_float", w, topic, "Topic value not a float: ",
                                      [](const Value& v) { return std::get<double>(v.payload); });
}

CORVANE_API bool get_topic_bytes(CorvaneWrapper* w, const char* topic, uint8_t** bytes_out, size_t* count_out) {
  if (bytes_out == nullptr || count_out == nullptr) {
    corvane::front::reportNullArgument("get_topic_bytes", bytes_out ? "count_out" : "bytes_out");
    return false;
  }
  return typedRead<ValueKind::Binary>(
      "get_topic_bytes", w, topic, "Topic value not a byte slice: ", [&](const Value& value) {
        // Both outputs are set only on this path; when the function returns false they are left as
        // they were. An empty value is a success with a count of 0.
        const auto& bytes = std::get<Value::Binary>(value.payload);
        *bytes_out = corvane::front::newCBytes(bytes);
        *count_out = bytes.size();
        return true;
      });
}

// This and the next two functions pass `v` on in its own C type, with no conversion on the way.
CORVANE_API TResult publish_bool(CorvaneWrapper* w, const char* topic, bool v) {
  return publishFrame("publish_bool", w, topic, [&](const std::string& t) { TopicBroker::getInstance().publish(t, v); });
}

CORVANE_API TResult publish_int(CorvaneWrapper* w, const char* topic, int64_t v) {
  return publishFrame("publish_int", w, topic, [&](const std::string& t) { TopicBroker::getInstance().publish(t, v); });
}

CORVANE_API TResult publish_float(CorvaneWrapper* w, const char* topic, double v) {
  return publishFrame("publish_float", w, topic, [&](const std::string& t) { TopicBroker::getInstance().publish(t, v); });
}

CORVANE_API TResult publish_string(CorvaneWrapper* w, const char* topic, const char* value) {
  if (value == nullptr) {
    corvane::front::reportNullArgument("publish_string", "text");
    return toResult(ResultCode::NullObject);
  }
  return publishFrame("publish_string", w, topic,
                      [&](const std::string& t) { TopicBroker::getInstance().publish(t, text(value)); });
}

CORVANE_API TResult publish_bytes(CorvaneWrapper* w, const char* topic, const uint8_t* bytes, size_t count) {
  // NULL is accepted together with a count of 0 and publishes an empty byte value; adding 0 to a
  // null pointer is valid in C++.
  if (bytes == nullptr && count != 0) {
    corvane::front::reportNullArgument("publish_bytes", "bytes");
    return toResult(ResultCode::NullObject);
  }
  return publishFrame("publish_bytes", w, topic, [&](const std::string& t) {
    // The bytes are copied into a vector, so the application may reuse its buffer once the call
    // returns.
    TopicBroker::getInstance().publish(t, std::vector<uint8_t>(bytes, bytes + count));
  });
}

CORVANE_API TResult publish_json(CorvaneWrapper* w, const char* topic, const char* json) {
  if (json == nullptr) {
    corvane::front::reportNullArgument("publish_json", "json");
    return toResult(ResultCode::NullObject);
  }
  // The text is repaired as UTF-8 but not parsed here. What sets this apart from publish_string is
  // the call to publishObject.
  return publishFrame("publish_json", w, topic,
                      [&](const std::string& t) { TopicBroker::getInstance().publishObject(t, text(json)); });
}

CORVANE_API TResult publish_value(CorvaneWrapper* w, const char* topic, Value* v) {
  // Ownership passes to this call whatever the outcome.
  const OwnedValueObject owned(v ? &ValueObject::enclosing(*v) : nullptr);
  // `owned` is already in place, so the early returns for a NULL `w` or `topic` free the record as
  // well. It deletes the whole ValueObject around `v`: the caller must pass a Value that lies
  // inside one and must not touch it afterwards.
  if (v == nullptr) {
    corvane::front::reportNullArgument("publish_value", "v");
    return toResult(ResultCode::NullObject);
  }
  return publishFrame("publish_value", w, topic, [&](const std::string& t) {
    auto& broker = TopicBroker::getInstance();
    // The payload's type picks the broker call: arrays travel as JSON text through publishObject,
    // binary data as a copy, and the rest as they are. `owned` outlives the visit, so the payload
    // reference stays valid throughout.
    std::visit(
        [&](const auto& payload) {
          using Payload = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<Payload, Value::Array>) {
            broker.publishObject(t, corvane::front::toJsonArray(payload));
          } else if constexpr (std::is_same_v<Payload, Value::Binary>) {
            broker.publish(t, Value::Binary(payload));
          } else {
            broker.publish(t, payload);
          }
        },
        v->payload);
  });
}

CORVANE_API TResult trigger(CorvaneWrapper* w, const char* key, const char* payload) {
  // Checked here because the prefix lookup below already dereferences `w`, before publishFrame
  // makes its own check.
  if (w == nullptr || key == nullptr || payload == nullptr) {
    corvane::front::reportNullArgument("trigger", !w ? "w" : !key ? "key" : "payload");
    return toResult(ResultCode::NullObject);
  }
  // Lower-casing makes the key case-insensitive. With the prefix "plant", the keys "Door" and
  // "DOOR" both lead to "plant/ceids/door/trigger".
  const std::string event = corvane::common::javaLowerCase(text(key));
  const std::string topic = w->topicPrefix() + "/ceids/" + event + "/trigger";
  return publishToEngineInput("trigger", w, topic, "triggering collection event \"" + event + "\"",
                              [&](const std::string& t) { TopicBroker::getInstance().publish(t, text(payload)); });
}

// Raising and clearing use the same topic, and `set` is the value published, so false is sent like
// true. With the prefix "plant", the key "Hot" leads to "plant/alids/hot/set".
CORVANE_API TResult corvane_alarm(CorvaneWrapper* w, const char* key, bool set) {
  if (w == nullptr || key == nullptr) {
    corvane::front::reportNullArgument("corvane_alarm", w ? "key" : "w");
    return toResult(ResultCode::NullObject);
  }
  const std::string alarm = corvane::common::javaLowerCase(text(key));
  const std::string topic = w->topicPrefix() + "/alids/" + alarm + "/set";
  return publishToEngineInput("corvane_alarm", w, topic, "setting alarm \"" + alarm + "\"",
                              [&](const std::string& t) { TopicBroker::getInstance().publish(t, set); });
}

}  // extern "C"
