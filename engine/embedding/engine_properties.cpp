/*
 * Keeps text settings in one mutex-guarded map and hands out copies, so no caller refers into the
 * map once the lock is released.
 */
#include "engine/embedding/engine_properties.h"

#include <cctype>

namespace corvane::embedding {

EngineProperties& EngineProperties::global() {
  static EngineProperties properties;
  return properties;
}

void EngineProperties::set(const std::string& key, std::string value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
}

std::optional<std::string> EngineProperties::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool EngineProperties::getBoolean(const std::string& key, bool fallback) const {
  const auto value = get(key);
  return value ? isTrueText(*value) : fallback;
}

void EngineProperties::applyEach(
    const std::function<void(std::string_view key, std::string_view value)>& apply) const {
  // Going through a copy lets `apply` call get or set on this object without deadlocking on the
  // mutex; what it sets is not seen by this pass.
  std::map<std::string, std::string> copy;
  {
    std::lock_guard lock(mutex_);
    copy = values_;
  }
  for (const auto& [key, value] : copy) apply(key, value);
}

bool EngineProperties::isTrueText(const std::string& text) {
  // The first character above the space decides alone: " Yes" and "10" are true, "on" is false,
  // and a blank text is false rather than the fallback.
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == 't' || lower == 'y' || lower == '1';
  }
  return false;
}

}  // namespace corvane::embedding
