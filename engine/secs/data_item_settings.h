// The process-wide settings of the data items: the short alarm-text and long model-name forms,
// the twelve-character time form and the format of new 32-bit DATAIDs. They are set at start-up
// or by configuration and read by every thread; each value is atomic on its own.
#pragma once

#include <atomic>
#include <string_view>

namespace corvane::secs {

class DataItemSettings {
 public:
  static constexpr int kDefaultDataIdFormat = 54;

  static DataItemSettings& instance();

  // ALTX is cut to 40 characters instead of 120.
  bool altx40Char() const noexcept { return altx40Char_; }
  void setAltx40Char(bool on) noexcept { altx40Char_ = on; }
  // MDLN and SOFTREV may hold up to 20 characters instead of exactly 6.
  bool softrev20Char() const noexcept { return softrev20Char_; }
  void setSoftrev20Char(bool on) noexcept { softrev20Char_ = on; }
  // TIME and STIME are made as yyMMddHHmmss instead of yyyyMMddHHmmsscc.
  bool twelveCharacterTime() const noexcept { return twelveCharacterTime_; }
  void setTwelveCharacterTime(bool on) noexcept { twelveCharacterTime_ = on; }
  // The format number of a DATAID made from a 32-bit value: 50, 51, 52, or 54 for any other.
  int dataIdFormat() const noexcept { return dataIdFormat_; }
  void setDataIdFormat(int formatNumber) noexcept;

  // Applies one engine property: "ALTX.40Char" and "SOFTREV.20Char" switch their form on by
  // being present, whatever the value; "secs.dataidvalue" goes to the DATAID counter. Returns
  // false for any other key.
  bool applyProperty(std::string_view key, std::string_view value);

  // Back to the values at start.
  void reset() noexcept;

 private:
  DataItemSettings() = default;

  std::atomic<bool> altx40Char_ = false;
  std::atomic<bool> softrev20Char_ = false;
  std::atomic<bool> twelveCharacterTime_ = false;
  std::atomic<int> dataIdFormat_ = kDefaultDataIdFormat;
};

}  // namespace corvane::secs
