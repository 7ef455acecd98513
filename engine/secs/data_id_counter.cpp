/*
 * Hands out DATAIDs under one mutex, which guards both the counter and the optional constant.
 * next() prefers the constant and advances the counter only without one.
 */
#include "engine/secs/data_id_counter.h"

#include <charconv>
#include <limits>
#include <string>

#include <log4cxx/logger.h>

namespace corvane::secs {
namespace {

log4cxx::LoggerPtr logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("SecsDataStructure");
  return instance;
}

}  // namespace

DataIdCounter& DataIdCounter::instance() {
  static DataIdCounter counter;
  return counter;
}

std::int32_t DataIdCounter::next() {
  std::lock_guard lock(mutex_);
  // The counter stands still while a constant is set.
  if (constant_) return *constant_;
  // Comparing before adding avoids signed overflow: 2147483647 is followed by 1, so counting never
  // yields 0.
  last_ = last_ == std::numeric_limits<std::int32_t>::max() ? 1 : last_ + 1;
  return last_;
}

void DataIdCounter::configureConstant(std::string_view setting) {
  std::int64_t value = 0;
  const char* end = setting.data() + setting.size();
  // Parsing into 64 bits lets 3000000000 be read and refused as too large; the ptr check refuses
  // trailing text such as "12x".
  const auto [ptr, error] = std::from_chars(setting.data(), end, value);
  std::string reason;
  if (error != std::errc{} || ptr != end) {
    reason = "not a number";
  } else if (value < 0) {
    reason = "negative";
  } else if (value > std::numeric_limits<std::int32_t>::max()) {
    reason = "larger than a 32-bit DATAID";
  }
  if (!reason.empty()) {
    LOG4CXX_WARN(logger(), "Ignoring the setting secs.dataidvalue=\"" << std::string(setting)
                               << "\": " << reason);
    return;
  }
  std::lock_guard lock(mutex_);
  constant_ = static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> DataIdCounter::constant() const {
  std::lock_guard lock(mutex_);
  return constant_;
}

void DataIdCounter::continueAfter(std::int32_t value) {
  std::lock_guard lock(mutex_);
  // continueAfter(41) makes 42 the next counted value, and a negative value counts as 0.
  last_ = value < 0 ? 0 : value;
}

void DataIdCounter::reset() {
  std::lock_guard lock(mutex_);
  last_ = 0;
  constant_.reset();
}

}  // namespace corvane::secs
