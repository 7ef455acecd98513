/*
 * Turns an ObjectValue into text and compares two of them, in both cases by the alternative held.
 * toString visits the variant with one set of formatters, which recurses through nested maps and
 * asks the elements of a list for their own string. Equality first demands the same alternative
 * and then looks inside lists and maps, because the variant's own comparison would see only their
 * pointers.
 */
#include "engine/dataflow/object_value.h"

#include "engine/common/number_text.h"
#include "engine/dataflow/detail/text_forms.h"
#include "engine/dataflow/value_object_interface.h"

namespace corvane::dataflow {
namespace {

// A 16-bit unit needs at most three bytes, so there is no four-byte case, and each half of a
// surrogate pair is replaced on its own. For example 0x00E9 takes the two-byte branch: 0xC0 | 3
// gives 0xC3 and 0x80 | 0x29 gives 0xA9.
std::string utf8Of(char16_t unit) {
  // A lone surrogate stands for no character; it becomes the replacement character.
  char32_t code = (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : char32_t{unit};
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

struct TextForm {
  std::string operator()(std::monostate) const { return "null"; }
  std::string operator()(bool value) const { return value ? "true" : "false"; }
  std::string operator()(int64_t value) const { return std::to_string(value); }
  std::string operator()(float value) const { return common::javaFloatText(value); }
  std::string operator()(double value) const { return common::javaDoubleText(value); }
  std::string operator()(const std::string& value) const { return value; }
  std::string operator()(const std::vector<uint8_t>& value) const { return detail::hexList(value); }
  std::string operator()(const ValueObjectList& list) const {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ", ";
      out += list[i] ? list[i]->getStringValue() : "null";
    }
    return out + "]";
  }
  std::string operator()(const Color& color) const {
    return "Color[r=" + std::to_string(color.red) + ",g=" + std::to_string(color.green) +
           ",b=" + std::to_string(color.blue) + "]";
  }
  std::string operator()(const ObjectValue::Map& map) const {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : *map) {
      if (!first) out += ", ";
      first = false;
      out += name + "=" + value.toString();
    }
    return out + "}";
  }
};

bool sameList(const ValueObjectList& a, const ValueObjectList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal pointers settle the same object and two nulls; a null left in `a` after this is a
    // difference.
    if (a[i] == b[i]) continue;
    if (!a[i] || !a[i]->equals(b[i].get())) return false;
  }
  return true;
}

}  // namespace

ObjectValue ObjectValue::ofChar(char16_t value) { return ObjectValue(utf8Of(value)); }

bool ObjectValue::isNumber() const {
  return std::holds_alternative<int64_t>(value_) || std::holds_alternative<float>(value_) ||
         std::holds_alternative<double>(value_);
}

std::string ObjectValue::toString() const { return std::visit(TextForm{}, value_); }

bool operator==(const ObjectValue& a, const ObjectValue& b) {
  // The integer 1 and the double 1.0 are therefore unequal. The check also guarantees that the
  // getIf calls on `b` below find their alternative.
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* list = a.getIf<ValueObjectList>()) return sameList(*list, *b.getIf<ValueObjectList>());
  if (const auto* map = a.getIf<ObjectValue::Map>()) {
    const auto& other = *b.getIf<ObjectValue::Map>();
    // Two values sharing one map skip the walk; otherwise the entries are compared, which comes
    // back to this operator for each nested value.
    return *map == other || **map == *other;
  }
  return a.value_ == b.value_;
}

}  // namespace corvane::dataflow
