// The engine properties: process-wide settings given as "-D{key}={value}" runtime options (for
// example through CORVANE_JVM_ARGS) and read by the engine's subsystems, usually once when they
// are first used. Keys are case-sensitive dotted names ("corvane.enableallevents"). Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::embedding {

class EngineProperties {
 public:
  // The process's properties.
  static EngineProperties& global();

  void set(const std::string& key, std::string value);
  std::optional<std::string> get(const std::string& key) const;

  // An engine boolean: true when the trimmed text starts with "t", "y" or "1" in either case;
  // `fallback` when the property is not set.
  bool getBoolean(const std::string& key, bool fallback) const;

  // Whether a text reads as true by the engine's boolean rule.
  static bool isTrueText(const std::string& text);

  // Offers every property, in key order, to `apply`: how a subsystem's settings take the
  // properties they know when they are first used. Called without the lock held.
  void applyEach(const std::function<void(std::string_view key, std::string_view value)>& apply) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

}  // namespace corvane::embedding
