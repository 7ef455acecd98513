// The process-wide settings of the HSMS transport: the largest message length accepted, the
// forced Select.rsp status for every session, whether any device id finds the first handlers of
// a port, and the simulation state that keeps fronts from opening sockets. Set at start-up or
// by configuration, read by every thread; each value is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace corvane::secs::hsms {

class HsmsSettings {
 public:
  static constexpr std::uint32_t kNoLengthLimit = 2'147'483'647;
  // Four times the largest single item: room for any real message, while a peer that announces
  // gigabytes is refused before the host tries to hold them.
  static constexpr std::uint32_t kDefaultMaxMessageLength = 64 * 1024 * 1024;

  static HsmsSettings& instance();

  std::uint32_t maxMessageLength() const noexcept { return maxMessageLength_; }
  void setMaxMessageLength(std::uint32_t bytes) noexcept { maxMessageLength_ = bytes; }
  // Applies "secs.maxmessagelength" (kilobytes, up to kNoLengthLimit); a value that is not an
  // integer is reported on standard output and the limit kept. False for any other key.
  bool applyProperty(std::string_view key, std::string_view value);

  // Non-zero: every session answers Select.req with this status.
  std::uint8_t defaultSelectResponse() const noexcept { return defaultSelectResponse_; }
  void setDefaultSelectResponse(std::uint8_t status) noexcept { defaultSelectResponse_ = status; }

  bool allIDsValid() const noexcept { return allIDsValid_; }
  void setAllIDsValid(bool on) noexcept { allIDsValid_ = on; }

  bool simulation() const noexcept { return simulation_; }
  void setSimulation(bool on) noexcept { simulation_ = on; }

  void reset() noexcept;

 private:
  HsmsSettings() = default;

  std::atomic<std::uint32_t> maxMessageLength_ = kDefaultMaxMessageLength;
  std::atomic<std::uint8_t> defaultSelectResponse_ = 0;
  std::atomic<bool> allIDsValid_ = false;
  std::atomic<bool> simulation_ = false;
};

}  // namespace corvane::secs::hsms
