// SecsFormat10, the binary item: a byte array, possibly empty. A plain value; see SecsFormat for
// the threading rule.
#pragma once

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

// The scalar getters look at the first byte only and give 0 or false for an empty item.
// Constructors take a vector of any size, because the length limit is enforced in encodeTo.
class SecsFormat10 final : public SecsFormat {
 public:
  SecsFormat10() = default;
  explicit SecsFormat10(std::uint8_t byte) : data_{byte} {}
  // Keeps the low byte.
  explicit SecsFormat10(std::int32_t value) : data_{static_cast<std::uint8_t>(value)} {}
  explicit SecsFormat10(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
  // Comma-separated tokens, each decimal (-128..127) or "0x" hexadecimal (low byte kept);
  // a token that cannot be read gives 0.
  explicit SecsFormat10(std::string_view commaSeparatedBytes);

  const std::vector<std::uint8_t>& data() const noexcept { return data_; }

  FormatCode formatCode() const noexcept override { return FormatCode::Binary; }
  // The copy also carries a forced number of length bytes, which the base copy constructor takes
  // over.
  SecsFormatPtr clone() const override { return std::make_shared<SecsFormat10>(*this); }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  // When a shared pointer owns this item, the result holds the item itself, so changes made
  // through it show here; otherwise it holds a copy.
  std::vector<SecsFormatPtr> getArray() override { return {self()}; }
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  bool zeroLength() const override { return data_.empty(); }
  std::size_t getLength() const override { return data_.size(); }
  void setLength(std::int64_t length) override;

  // Bytes after the first have no say: 0, 5 is false.
  bool getBoolValue() const override { return !data_.empty() && data_[0] != 0; }
  std::string getStringValue() const override;
  // Goes through the signed byte, so a first byte of 0xFF gives -1 here and 255 from getIntValue.
  std::int64_t getLongValue() const override { return getByteValue(); }
  std::int32_t getIntValue() const override { return firstByte(); }
  std::int16_t getShortValue() const override { return firstByte(); }
  std::int8_t getByteValue() const override { return static_cast<std::int8_t>(firstByte()); }
  double getDoubleValue() const override { return firstByte(); }
  float getFloatValue() const override { return firstByte(); }

  using SecsFormat::toString;
  std::string toString(int indent) const override;
  bool equals(const SecsFormat& other) const override;

 private:
  // The guard that lets the numeric getters run on an empty item without indexing past the vector.
  std::uint8_t firstByte() const noexcept { return data_.empty() ? 0 : data_[0]; }

  std::vector<std::uint8_t> data_;
};

}  // namespace corvane::secs
