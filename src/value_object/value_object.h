// The value records of the C interface. A `Value` is one typed datum; a `ValueObject` is a value
// with a millisecond timestamp and a quality. The C header declares both as opaque structs. A
// value object begins with its value, and every `Value` lives as the first member of a
// `ValueObject`, even one that the value makers hand out alone (its timestamp and quality then
// unused): so a `Value*` can always be turned back into its enclosing record to release it, and
// a `ValueObject*` read as a `Value*` reads its value. Each record has one owner at a time and
// owns its text, bytes and elements; the records have no locks, so distinct records may be used
// from any threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/corvane.h"

namespace corvane::front {

// The kind codes that get_value_type reports.
enum class ValueKind : std::uint8_t { String = 0, Long = 1, Array = 2, Binary = 3, Boolean = 4, Double = 5 };

// The kind's name as the JSON and debug forms write it ("String", "Long", ...).
const char* kindName(ValueKind kind) noexcept;

// The qualities the interface documents; a value object stores whatever 32-bit number it is
// given, and the text forms write every number other than good as bad.
inline constexpr std::int32_t kQualityGood = 0;
inline constexpr std::int32_t kQualityBad = 1;

// "Good" for kQualityGood, "Bad" for every other number, as the text forms write it.
inline const char* qualityName(std::int32_t quality) noexcept {
  return quality == kQualityGood ? "Good" : "Bad";
}

}  // namespace corvane::front

struct ValueObject;

struct Value {
  using Array = std::vector<ValueObject>;
  using Binary = std::vector<std::uint8_t>;
  // Alternatives in kind-code order: the variant's index is the kind code.
  using Payload = std::variant<std::string, std::int64_t, Array, Binary, bool, double>;

  Payload payload;

  corvane::front::ValueKind kind() const noexcept {
    return static_cast<corvane::front::ValueKind>(payload.index());
  }

 private:
  // Only a ValueObject makes or copies a Value, so none exists outside one. Defined below,
  // once ValueObject (which an Array holds) is complete.
  friend struct ValueObject;
  explicit Value(Payload p);
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();
};

struct ValueObject {
  Value value;
  std::int64_t timestamp;
  std::int32_t quality;

  explicit ValueObject(Value::Payload payload, std::int64_t timestamp = 0,
                       std::int32_t quality = corvane::front::kQualityGood)
      : value(std::move(payload)), timestamp(timestamp), quality(quality) {}

  // The record whose value `v` is. Well-defined because a ValueObject is standard-layout with
  // its value first (so the two are pointer-interconvertible) and every Value is one's first
  // member.
  static ValueObject& enclosing(Value& v) noexcept { return *reinterpret_cast<ValueObject*>(&v); }
};

inline Value::Value(Payload p) : payload(std::move(p)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

static_assert(std::is_standard_layout_v<ValueObject>, "a ValueObject must begin with its Value");
static_assert(std::variant_size_v<Value::Payload> == 6, "one alternative per kind code");
