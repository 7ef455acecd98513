// The process-wide settings of the item layer: the JSON flag of lists, the precisions of float
// text forms, broken-message tolerance, legacy compatibility mode, the list nesting limit and
// the length past which a logged text (a message, a published value) is cut.
// They are set at start-up or by configuration and read by every thread; each value is atomic,
// so a change is seen whole, but settings changed together are not one transaction.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace corvane::secs {

class SecsSettings {
 public:
  static constexpr int kDefaultLogPrecision = 6;
  static constexpr std::size_t kDefaultMaxListDepth = 64;
  static constexpr std::size_t kDefaultMaxLoggedText = 64 * 1024;

  static SecsSettings& instance();

  bool json() const noexcept { return json_; }
  void setJson(bool on) noexcept { json_ = on; }

  int f8LogPrecision() const noexcept { return f8LogPrecision_; }
  void setF8LogPrecision(int digits) noexcept { f8LogPrecision_ = digits; }
  int f4LogPrecision() const noexcept { return f4LogPrecision_; }
  void setF4LogPrecision(int digits) noexcept { f4LogPrecision_ = digits; }

  bool allowBrokenMessages() const noexcept { return allowBrokenMessages_; }
  void setAllowBrokenMessages(bool on) noexcept { allowBrokenMessages_ = on; }
  bool legacyCompatibility() const noexcept { return legacyCompatibility_; }
  void setLegacyCompatibility(bool on) noexcept { legacyCompatibility_ = on; }

  std::size_t maxListDepth() const noexcept { return maxListDepth_; }
  void setMaxListDepth(std::size_t depth) noexcept { maxListDepth_ = depth; }

  // Bytes of a text a log line carries at most.
  std::size_t maxLoggedText() const noexcept { return maxLoggedText_; }
  void setMaxLoggedText(std::size_t bytes) noexcept { maxLoggedText_ = bytes; }

  // Applies one engine property: "secs.f8logprecision", "secs.f4logprecision" (an unparsable
  // value is logged and the precision kept), "secs.maxloggedtext" (kilobytes; likewise) or
  // "secsmsg.allowbrokenmessages" (on, together with legacy compatibility mode, when its
  // trimmed first character is y or t in either case).
  // Returns false for any other key.
  bool applyProperty(std::string_view key, std::string_view value);

  // Back to the values at start.
  void reset() noexcept;

 private:
  SecsSettings() = default;

  std::atomic<bool> json_ = false;
  std::atomic<int> f8LogPrecision_ = kDefaultLogPrecision;
  std::atomic<int> f4LogPrecision_ = kDefaultLogPrecision;
  std::atomic<bool> allowBrokenMessages_ = false;
  std::atomic<bool> legacyCompatibility_ = false;
  std::atomic<std::size_t> maxListDepth_ = kDefaultMaxListDepth;
  std::atomic<std::size_t> maxLoggedText_ = kDefaultMaxLoggedText;
};

}  // namespace corvane::secs
