// What an application's topic callbacks saw, for the tests that drive the library through
// corvane.h only: the text of every good value by topic in arrival order, the last connection
// status and the statuses of the remote commands sent. The callbacks are plain C functions, so
// there is one record per process (CTest runs each test in a process of its own).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/corvane.h"

namespace corvane::test {

struct SeenTopics {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::vector<std::string>> texts;
  std::optional<std::int64_t> connectionStatus;
  std::vector<std::int64_t> commandStatus;
};

inline SeenTopics& seen() {
  static SeenTopics instance;
  return instance;
}

// Texts as they are, numbers and booleans written out, any other kind named.
inline std::string textOf(ValueObject* value) {
  Value* plain = get_value(value);
  std::string text;
  switch (get_value_type(plain)) {
    case 0: {
      char* chars = get_string_value(plain);
      text = chars ? chars : "";
      free_allocated_string(chars);
      break;
    }
    case 1: text = std::to_string(get_long_value(plain)); break;
    case 4: text = get_boolean_value(plain) ? "true" : "false"; break;
    case 5: text = std::to_string(get_double_value(plain)); break;
    default: text = "(kind " + std::to_string(get_value_type(plain)) + ")";
  }
  free_value(plain);
  return text;
}

inline void onValue(const char* topic, ValueObject* value) {
  if (get_quality(value) == 0) {
    std::string text = textOf(value);
    const std::lock_guard lock(seen().mutex);
    seen().texts[topic].push_back(std::move(text));
  }
  seen().changed.notify_all();
  free_value_object(value);
}

inline void onStatus(const char*, ValueObject* value) {
  {
    const std::lock_guard lock(seen().mutex);
    seen().connectionStatus = get_object_long_value(value);
  }
  seen().changed.notify_all();
  free_value_object(value);
}

inline void onCommandStatus(const char*, ValueObject* value) {
  {
    const std::lock_guard lock(seen().mutex);
    seen().commandStatus.push_back(get_object_long_value(value));
  }
  seen().changed.notify_all();
  free_value_object(value);
}

}  // namespace corvane::test
