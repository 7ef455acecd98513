// The numeric items SecsFormat30 ... SecsFormat54: one value or an array of values of one
// integer or floating-point kind. NumericFormat holds what they share; each class fixes its
// value type, format code, text tag and the failure text for a bad array length. Plain values;
// see SecsFormat for the threading rule.
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>

#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {
namespace detail {

// Plain conversion to a held value type, except that a double beyond the float range becomes
// an infinity (a plain conversion would be undefined there).
template <class Value, class T>
constexpr Value convertValue(T value) {
  if constexpr (std::is_same_v<Value, float> && std::is_same_v<T, double>) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax || value < -kMax) {
      return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
  }
  return static_cast<Value>(value);
}

}  // namespace detail

template <class Self, class Value, class Marker>
class NumericFormat : public Marker {
 public:
  using value_type = Value;
  static constexpr std::size_t kElementSize = sizeof(Value);

  NumericFormat() = default;
  // Plain conversion to the held type; integer kinds take integers only, so that no
  // out-of-range floating value is ever converted.
  template <class T>
    requires((std::integral<T> || (std::floating_point<T> && std::floating_point<Value>)) &&
             !std::same_as<T, bool>)
  explicit NumericFormat(T value) : data_(detail::convertValue<Value>(value)) {}
  explicit NumericFormat(std::vector<Value> values);

  Value value() const noexcept { return data_; }
  bool isArray() const noexcept { return array_.has_value(); }
  // Every element: the array, the single value, or nothing for a zero-length item.
  std::vector<Value> values() const;

  FormatCode formatCode() const noexcept override { return Self::kCode; }
  SecsFormatPtr clone() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
  void encodeTo(std::vector<std::uint8_t>& out) const override;
  void setDataFromByteArray(std::span<const std::uint8_t> bytes, std::size_t offset,
                            std::size_t length) override;
  std::vector<SecsFormatPtr> getArray() override;
  void setArray(const std::optional<std::vector<SecsFormatPtr>>& items) override;
  bool zeroLength() const override { return getLength() == 0; }
  std::size_t getLength() const override {
    return array_ ? array_->size() * kElementSize : length_;
  }
  void setLength(std::int64_t length) override;

  bool getBoolValue() const override { return !zeroLength() && data_ != 0; }
  std::string getStringValue() const override;
  std::int64_t getLongValue() const override;
  std::int32_t getIntValue() const override { return static_cast<std::int32_t>(getLongValue()); }
  std::int16_t getShortValue() const override { return static_cast<std::int16_t>(getLongValue()); }
  std::int8_t getByteValue() const override { return static_cast<std::int8_t>(getLongValue()); }
  double getDoubleValue() const override;
  float getFloatValue() const override { return detail::convertValue<float>(getDoubleValue()); }

  using SecsFormat::toString;
  std::string toString(int indent) const override;
  bool equals(const SecsFormat& other) const override;

 private:
  static std::vector<std::uint8_t>& appendValue(std::vector<std::uint8_t>& out, Value value,
                                                std::size_t byteCount);
  static Value readValue(std::span<const std::uint8_t> bytes);
  std::string elementText(Value value) const;

  Value data_{};
  std::size_t length_ = kElementSize;
  std::optional<std::vector<Value>> array_;
};

#define CORVANE_SECS_NUMERIC_FORMAT(Name, Value, Marker, Code, Tag, LengthError) \
  class Name final : public NumericFormat<Name, Value, Marker> {                 \
   public:                                                                       \
    using NumericFormat::NumericFormat;                                          \
    static constexpr FormatCode kCode = FormatCode::Code;                        \
    static constexpr std::string_view kTag = Tag;                                \
    static constexpr std::string_view kLengthError = LengthError;                \
  };

// An empty length error means the kind accepts any length (one element per byte).
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat30, std::int64_t, SecsFormat3x, I8, "I8",
                            "SecsInt8 can only hold eight bytes")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat31, std::int8_t, SecsFormat3x, I1, "I1", "")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat32, std::int16_t, SecsFormat3x, I2, "I2",
                            "SecsInt2 can only hold two bytes")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat34, std::int32_t, SecsFormat3x, I4, "I4",
                            "Secs Format 34 can only hold four bytes")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat40, double, SecsFormat4x, F8, "F8",
                            "SecsFormat40 can only hold eight bytes (or an array)")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat44, float, SecsFormat4x, F4, "F4",
                            "SecsFormat44 can only hold four bytes (or an array)")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat50, std::uint64_t, SecsFormat5x, U8, "U8",
                            "SecsFormat50 can only hold eight bytes")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat51, std::uint8_t, SecsFormat5x, U1, "U1", "")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat52, std::uint16_t, SecsFormat5x, U2, "U2",
                            "SecsFormat52 can only hold two bytes")
CORVANE_SECS_NUMERIC_FORMAT(SecsFormat54, std::uint32_t, SecsFormat5x, U4, "U4",
                            "SecsFormat54 can only hold four bytes")

#undef CORVANE_SECS_NUMERIC_FORMAT

extern template class NumericFormat<SecsFormat30, std::int64_t, SecsFormat3x>;
extern template class NumericFormat<SecsFormat31, std::int8_t, SecsFormat3x>;
extern template class NumericFormat<SecsFormat32, std::int16_t, SecsFormat3x>;
extern template class NumericFormat<SecsFormat34, std::int32_t, SecsFormat3x>;
extern template class NumericFormat<SecsFormat40, double, SecsFormat4x>;
extern template class NumericFormat<SecsFormat44, float, SecsFormat4x>;
extern template class NumericFormat<SecsFormat50, std::uint64_t, SecsFormat5x>;
extern template class NumericFormat<SecsFormat51, std::uint8_t, SecsFormat5x>;
extern template class NumericFormat<SecsFormat52, std::uint16_t, SecsFormat5x>;
extern template class NumericFormat<SecsFormat54, std::uint32_t, SecsFormat5x>;

}  // namespace corvane::secs
