// The common interface of SECS-II items: one item is a list of items or a single value (or array
// of values) of one format. Items are shared as std::shared_ptr<SecsFormat>; an item is a plain
// value owned by whoever holds it, and only lists guard their elements against concurrent use.
// Any thread may use an item it holds; a non-list item must not be changed while another
// thread reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::secs {

// The SECS-II format codes that have an item class, with the octal values the wire carries.
enum class FormatCode : std::uint8_t {
  List = 000,
  Binary = 010,
  Boolean = 011,
  Ascii = 020,
  // JIS-8 text, which the console's SML can send; no item of it is ever read from the wire.
  Jis8 = 021,
  TwoByteText = 022,
  I8 = 030,
  I1 = 031,
  I2 = 032,
  I4 = 034,
  F8 = 040,
  F4 = 044,
  U8 = 050,
  U1 = 051,
  U2 = 052,
  U4 = 054,
};

// The format number: the octal code written as decimal digits (U4, octal 054, is 54).
constexpr int formatNumber(FormatCode code) noexcept {
  const auto octal = static_cast<int>(code);
  return (octal >> 3) * 10 + (octal & 7);
}

// The format code of a format number (54 is U4); absent for numbers without an item class, and
// for 21 (JIS-8), which no model, JSON text or received item may carry.
[[nodiscard]] std::optional<FormatCode> formatCodeFromNumber(int number) noexcept;

// The largest length one item can announce (three length bytes).
inline constexpr std::size_t kMaxItemLength = 16'777'215;

// One indentation step of the text form.
inline constexpr std::string_view indentCharacters = "  ";

// `indent` steps of indentation.
std::string indentation(int indent);

class SecsFormat;
using SecsFormatPtr = std::shared_ptr<SecsFormat>;

class SecsFormat : public std::enable_shared_from_this<SecsFormat> {
 public:
  virtual ~SecsFormat() = default;

  virtual FormatCode formatCode() const noexcept = 0;
  // True for data-item wrappers, which stand for an item but carry no type code of their own.
  virtual bool isDataItem() const noexcept { return false; }
  // A deep copy: a copied list holds copies of the elements.
  virtual SecsFormatPtr clone() const = 0;

  // The item's wire form: format byte, length bytes, data.
  std::vector<std::uint8_t> getFormattedBytes() const;
  // Appends the wire form to `out`; throws SecsException when the item cannot be written.
  virtual void encodeTo(std::vector<std::uint8_t>& out) const = 0;
  // Loads the item from `length` data bytes of `bytes` at `offset` (the header was already
  // read); throws SecsException, never reading outside `bytes`. A list ignores it.
  virtual void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                                    std::size_t length) = 0;

  // The values as items: the elements of a numeric or boolean array, otherwise the item itself.
  virtual std::vector<SecsFormatPtr> getArray() = 0;
  // Replaces the contents; absent means "no array" (a single value again for numeric kinds).
  virtual void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) = 0;

  virtual bool zeroLength() const = 0;
  // Elements of a list or boolean item, bytes of binary and numeric items, characters of text.
  virtual std::size_t getLength() const = 0;
  virtual void setLength(std::int64_t length) = 0;

  // 1, 2 or 3 force that many length bytes, -1 chooses automatically; anything else throws
  // std::invalid_argument("Invalid number of length bytes " + value).
  virtual void setNumberOfLengthBytes(int count);
  virtual int getNumberOfLengthBytes() const noexcept { return numberOfLengthBytes_; }

  virtual bool getBoolValue() const = 0;
  virtual std::string getStringValue() const = 0;
  virtual std::int64_t getLongValue() const = 0;
  virtual std::int32_t getIntValue() const = 0;
  virtual std::int16_t getShortValue() const = 0;
  virtual std::int8_t getByteValue() const = 0;
  virtual double getDoubleValue() const = 0;
  virtual float getFloatValue() const = 0;

  // The text form used in logs and message texts, indented by `indent` steps.
  virtual std::string toString(int indent) const = 0;
  virtual std::string toString() const { return toString(0); }

  virtual bool equals(const SecsFormat& other) const = 0;
  friend bool operator==(const SecsFormat& a, const SecsFormat& b) { return a.equals(b); }

 protected:
  SecsFormat() = default;
  SecsFormat(const SecsFormat& other)
      : std::enable_shared_from_this<SecsFormat>(), numberOfLengthBytes_(other.numberOfLengthBytes_) {}
  SecsFormat& operator=(const SecsFormat& other) {
    numberOfLengthBytes_ = other.numberOfLengthBytes_;
    return *this;
  }

  // Appends the format byte and the length bytes for a data length of `length`; throws
  // SecsException when a forced count of length bytes cannot hold it.
  void writeHeader(std::vector<std::uint8_t>& out, std::size_t length) const;
  void writeHeader(std::vector<std::uint8_t>& out, std::size_t length, std::uint8_t octalCode) const;
  // This item as a shared pointer when it is owned by one, else a copy.
  SecsFormatPtr self();

 private:
  int numberOfLengthBytes_ = -1;
};

// Marker groups of the numeric kinds, tested with dynamic_cast by the data items.
class SecsFormat3x5x : public SecsFormat {};
class SecsFormat3x : public SecsFormat3x5x {};
class SecsFormat5x : public SecsFormat3x5x {};
class SecsFormat4x : public SecsFormat {};

}  // namespace corvane::secs
