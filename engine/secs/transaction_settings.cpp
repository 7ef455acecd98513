/*
 * Keeps the process-wide transaction settings and judges reply time-outs with them. Both ways of
 * setting the threading model accept 0 to 3, but the setter throws on a bad number while the
 * property path reports it and falls back to 0.
 */
#include "engine/secs/transaction_settings.h"

#include <charconv>
#include <iostream>
#include <string>

#include "engine/secs/secs_exception.h"

namespace corvane::secs {

TransactionSettings& TransactionSettings::instance() {
  static TransactionSettings settings;
  return settings;
}

void TransactionSettings::setThreadingModel(int model) {
  if (model < 0 || model > 3) throw SecsException("Unsupported Threading Model");
  threadingModel_ = model;
}

bool TransactionSettings::applyProperty(std::string_view key, std::string_view value) {
  if (key != "corvane.threadingmodel") return false;
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  int model = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), model);
  // from_chars stops at the first character that is not part of the number, so the end check
  // refuses "1x"; an empty value fails through the error code.
  if (error != std::errc() || end != value.data() + value.size() || model < 0 || model > 3) {
    std::cout << "Threading model property \"corvane.threadingmodel\" is not valid.  It should be "
                 "an integer.  Using Default - SINGLE_THREADED"
              << std::endl;
    // Overwrites a model set earlier; the result is still true because the key was recognised.
    threadingModel_ = 0;
    return true;
  }
  threadingModel_ = model;
  return true;
}

bool TransactionSettings::hasTimedOut(std::chrono::steady_clock::duration elapsed,
                                      std::chrono::milliseconds limit) const noexcept {
  // At least 1 ms, so a resolution of zero cannot cause a division by zero.
  const auto step = std::max(timeoutResolution().count(), std::chrono::milliseconds::rep{1});
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // With a step of 1000 and a limit of 45000, 45999 ms is cut to 45000 and has not timed out;
  // 46000 ms has.
  return (elapsedMs / step) * step > limit.count();
}

void TransactionSettings::reset() noexcept {
  threadingModel_ = 0;
  multiBlockMode_ = MultiBlockMode::SECS1_MULTIBLOCK;
  timeoutTick_ = std::chrono::milliseconds(101);
  timeoutResolution_ = std::chrono::milliseconds(1000);
}

}  // namespace corvane::secs
