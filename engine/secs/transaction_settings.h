// The process-wide settings of the transaction layer: the threading model of the dispatch, the
// multi-block mode, and the supervision clock of reply time-outs (tick and the resolution to
// which elapsed time is cut before it is compared with T3 or T6; whole seconds by default, as
// the equipment expects, finer in tests). Set at start-up or by configuration, read by every
// thread; each value is atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <string_view>

namespace corvane::secs {

enum class ThreadingModel : int { SINGLE_THREADED = 0, MULTI_THREADED = 1 };

enum class MultiBlockMode : int {
  SECS1_MULTIBLOCK = 0,
  SECS1_244BLOCK = 1,
  ALWAYS_SECS1 = 2,
  ALWAYS_244BLOCK = 3,
  ALWAYS = 4,
};

class TransactionSettings {
 public:
  static TransactionSettings& instance();

  // 0 to 3; anything else throws SecsException("Unsupported Threading Model").
  void setThreadingModel(int model);
  int threadingModel() const noexcept { return threadingModel_; }
  bool multiThreaded() const noexcept { return threadingModel_ != 0; }

  // Applies "corvane.threadingmodel"; a value that is not an integer is reported on standard
  // output and the default kept. False for any other key.
  bool applyProperty(std::string_view key, std::string_view value);

  MultiBlockMode multiBlockMode() const noexcept { return multiBlockMode_; }
  void setMultiBlockMode(MultiBlockMode mode) noexcept { multiBlockMode_ = mode; }

  std::chrono::milliseconds timeoutTick() const noexcept { return timeoutTick_; }
  void setTimeoutTick(std::chrono::milliseconds tick) noexcept { timeoutTick_ = tick; }
  std::chrono::milliseconds timeoutResolution() const noexcept { return timeoutResolution_; }
  void setTimeoutResolution(std::chrono::milliseconds step) noexcept { timeoutResolution_ = step; }

  // True when `elapsed`, cut to the resolution, exceeds `limit`.
  bool hasTimedOut(std::chrono::steady_clock::duration elapsed,
                   std::chrono::milliseconds limit) const noexcept;

  void reset() noexcept;

 private:
  TransactionSettings() = default;

  std::atomic<int> threadingModel_ = 0;
  std::atomic<MultiBlockMode> multiBlockMode_ = MultiBlockMode::SECS1_MULTIBLOCK;
  std::atomic<std::chrono::milliseconds> timeoutTick_ = std::chrono::milliseconds(101);
  std::atomic<std::chrono::milliseconds> timeoutResolution_ = std::chrono::milliseconds(1000);
};

}  // namespace corvane::secs
