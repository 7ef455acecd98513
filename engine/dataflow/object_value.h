// ObjectValue is the closed set of things a value object can hand out as "an object" and hold as a
// named property: nothing, a boolean, an integer, a float, a double, a text, bytes, a list of
// value objects, a colour or a nested map of such values. It is a plain value (nested maps are
// shared immutably), so copies may move between threads freely.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dataflow/color.h"

namespace corvane::dataflow {

class ValueObjectInterface;
using ValueObjectPtr = std::shared_ptr<ValueObjectInterface>;
using ValueObjectList = std::vector<ValueObjectPtr>;

class ObjectValue;
// Named properties of a value object, and the nested maps a property may hold.
using PropertyMap = std::map<std::string, ObjectValue>;

namespace detail {
template <typename T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                       !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                       !std::same_as<T, char32_t>;
}  // namespace detail

class ObjectValue {
 public:
  using Map = std::shared_ptr<const PropertyMap>;
  using Variant = std::variant<std::monostate, bool, int64_t, float, double, std::string,
                               std::vector<uint8_t>, ValueObjectList, Color, Map>;

  ObjectValue() = default;
  ObjectValue(bool value) : value_(value) {}
  template <detail::PlainInteger T>
  ObjectValue(T value) : value_(static_cast<int64_t>(value)) {}
  ObjectValue(float value) : value_(value) {}
  ObjectValue(double value) : value_(value) {}
  ObjectValue(std::string value) : value_(std::move(value)) {}
  ObjectValue(std::string_view value) : value_(std::string(value)) {}
  ObjectValue(const char* value) : value_(std::string(value)) {}
  ObjectValue(std::vector<uint8_t> value) : value_(std::move(value)) {}
  ObjectValue(ValueObjectList value) : value_(std::move(value)) {}
  ObjectValue(Color value) : value_(value) {}
  ObjectValue(PropertyMap value) : value_(std::make_shared<const PropertyMap>(std::move(value))) {}

  // A character as the one-character text it stands for (UTF-8).
  static ObjectValue ofChar(char16_t value);

  bool isNone() const { return std::holds_alternative<std::monostate>(value_); }
  // True for the integer, float and double alternatives.
  bool isNumber() const;
  const Variant& variant() const { return value_; }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&value_);
  }

  // The object's text form: "true"/"false", decimal digits, the engine's float and double texts,
  // the text itself, the bytes and lists as value objects write them, "{a=1, b=x}" for maps,
  // "null" for nothing.
  std::string toString() const;

  // Value equality; lists compare their elements with ValueObjectInterface::equals.
  friend bool operator==(const ObjectValue& a, const ObjectValue& b);

 private:
  Variant value_;
};

}  // namespace corvane::dataflow
