// SecsFormat11, the boolean item: one boolean or an array of booleans. A plain value; see
// SecsFormat for the threading rule.
#pragma once

#include <concepts>

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

// Holds either a single value or an array, told apart by whether array_ is present. Scalar getters
// answer for the first element, and for false when the item is zero-length.
class SecsFormat11 final : public SecsFormat {
 public:
  SecsFormat11() = default;
  explicit SecsFormat11(bool value) : data_(value) {}
  // True when the integer is non-zero.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  explicit SecsFormat11(T value) : data_(value != 0) {}
  // Even one element is stored as an array, so isArray() is true for it.
  explicit SecsFormat11(std::vector<bool> values);

  // Returns data_ whatever the length: after setLength(0) on a true item this is still true, while
  // getBoolValue() is false.
  bool value() const noexcept { return data_; }
  bool isArray() const noexcept { return array_.has_value(); }
  // Every element: the array, the single value, or nothing for a zero-length item.
  std::vector<bool> values() const;

  FormatCode formatCode() const noexcept override { return FormatCode::Boolean; }
  SecsFormatPtr clone() const override { return std::make_shared<SecsFormat11>(*this); }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  std::vector<SecsFormatPtr> getArray() override;
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  bool zeroLength() const override { return getLength() == 0; }
  // The array's size takes precedence, and length_ counts only without an array.
  std::size_t getLength() const override { return array_ ? array_->size() : length_; }
  void setLength(std::int64_t length) override;

  // The length test is needed because setLength(0) leaves data_ as it was.
  bool getBoolValue() const override { return !zeroLength() && data_; }
  std::string getStringValue() const override;
  std::int64_t getLongValue() const override { return getBoolValue() ? 1 : 0; }
  std::int32_t getIntValue() const override { return getBoolValue() ? 1 : 0; }
  std::int16_t getShortValue() const override { return getBoolValue() ? 1 : 0; }
  std::int8_t getByteValue() const override { return getBoolValue() ? 1 : 0; }
  double getDoubleValue() const override { return getBoolValue() ? 1 : 0; }
  float getFloatValue() const override { return getBoolValue() ? 1 : 0; }

  using SecsFormat::toString;
  std::string toString(int indent) const override;
  bool equals(const SecsFormat& other) const override;

 private:
  bool data_ = false;
  // Starts at 1 because a new item is one false, not an empty one.
  std::size_t length_ = 1;
  // Absent and empty differ: absent means length_ copies of data_, empty means no elements.
  std::optional<std::vector<bool>> array_;
};

}  // namespace corvane::secs
