// The process-wide numbering of new DATAIDs: a counter that each new DATAID without a value
// advances (1, 2, ... and 1 again after the largest positive 32-bit value), or a constant that
// the setting "secs.dataidvalue" fixes for all of them. Any thread; every call is atomic.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace corvane::secs {

class DataIdCounter {
 public:
  static DataIdCounter& instance();

  // The value of the next new DATAID.
  std::int32_t next();

  // Reads the setting: a non-negative integer becomes the constant; anything else is logged
  // with the reason and leaves the numbering as it was.
  void configureConstant(std::string_view setting);
  std::optional<std::int32_t> constant() const;

  // Continues the numbering after `value` (0 starts it afresh), for instance to carry it over
  // from a previous run.
  void continueAfter(std::int32_t value);

  // Back to the state at start: counter 0, no constant.
  void reset();

 private:
  DataIdCounter() = default;

  mutable std::mutex mutex_;
  std::int32_t last_ = 0;
  std::optional<std::int32_t> constant_;
};

}  // namespace corvane::secs
