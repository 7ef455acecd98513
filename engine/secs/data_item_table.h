// The table of the SEMI E5 data items the message structures name ("CEID", "ACKC6", ...): for
// each the item formats it accepts, the format each kind of value is made into, its code texts
// and its length rule. Formats are format numbers, the decimal digits of the octal SECS-II code
// (0 list, 10 binary, 20 ASCII, 54 U4 ...). One immutable table; any thread may read it.
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::secs {

// A set of format numbers.
class FormatSet {
 public:
  constexpr FormatSet() = default;
  constexpr FormatSet(std::initializer_list<int> formats) {
    for (int f : formats) bits_ |= bitOf(f);
  }
  static constexpr FormatSet any() {
    return {0, 10, 11, 20, 22, 30, 31, 32, 34, 40, 44, 50, 51, 52, 54};
  }
  static constexpr FormatSet signedIntegers() { return {30, 31, 32, 34}; }
  static constexpr FormatSet unsignedIntegers() { return {50, 51, 52, 54}; }
  static constexpr FormatSet floats() { return {40, 44}; }

  constexpr bool contains(int format) const { return (bits_ & bitOf(format)) != 0; }
  constexpr FormatSet operator|(FormatSet other) const { return FormatSet(bits_ | other.bits_); }
  constexpr FormatSet without(int format) const { return FormatSet(bits_ & ~bitOf(format)); }
  friend constexpr bool operator==(FormatSet, FormatSet) = default;

  // "20, 3x, 5x": the formats in ascending order, a whole numeric group as "3x", "4x", "5x".
  std::string describe() const;

 private:
  constexpr explicit FormatSet(std::uint32_t bits) : bits_(bits) {}
  // One bit per format number; numbers that name no item map to no bit.
  static constexpr std::uint32_t bitOf(int format) {
    constexpr std::array<int, 15> kFormats{0, 10, 11, 20, 22, 30, 31, 32, 34, 40, 44, 50, 51, 52, 54};
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
      if (kFormats[i] == format) return std::uint32_t{1} << i;
    }
    return 0;
  }

  std::uint32_t bits_ = 0;
};

// The kinds of plain value a data item can be made from.
enum class ValueKind { Text, Boolean, Int8, Int16, Int32, Int64, Float, Double, Bytes };
inline constexpr std::size_t kValueKindCount = 9;

// The format number each value kind becomes; kNotOffered where the item takes no such value.
inline constexpr int kNotOffered = -1;
using Makers = std::array<int, kValueKindCount>;

// Items whose value rules go beyond the makers.
enum class SpecialRule {
  None,
  DataId,     // no value: the next DATAID; 32-bit values by the process-wide DATAID format
  Time,       // made from a date or from now, in the 16 or 12 character form
  Header,     // MHEAD, SHEAD: may be made from a message's header
  AlarmText,  // ALTX: cut to 120 characters (40 with the short setting)
  FixedSix,   // MDLN, SOFTREV: exactly 6 characters (up to 20 with the long setting)
  Dsper,      // a received text longer than 8 characters is cut to 8
};

// Texts of a code item: the code's own text, or `other` followed by the decimal code.
struct CodeText {
  int code;
  std::string_view text;
};
struct CodeTexts {
  std::span<const CodeText> known;
  std::string_view other;
  bool alarmCode = false;  // ALCD: set/cleared flag in bit 8 and a category in the low 7 bits
};

struct DataItemType {
  std::string_view name;
  FormatSet accepts;
  Makers makers;
  const CodeTexts* codes = nullptr;
  SpecialRule rule = SpecialRule::None;

  int makerFor(ValueKind kind) const { return makers[static_cast<std::size_t>(kind)]; }
  // The text of a code of this item; only for items with code texts.
  std::string codeText(int code) const;
};

namespace data_item_table {

// The entry for a name such as "CEID", or null.
const DataItemType* find(std::string_view name);
// Every entry, in alphabetical order.
std::span<const DataItemType> all();

}  // namespace data_item_table

}  // namespace corvane::secs
