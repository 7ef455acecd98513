/*
 * Builds the whole text in one string that the helpers receive by reference and append to.
 * appendValueObject writes the record's frame and calls appendPayload for the value; for an array
 * that calls appendValueObject again per element, so nested records appear in full inside the
 * brackets.
 */
#include "src/value_object/value_debug.h"

#include <cmath>
#include <cstdio>

#include "engine/common/number_text.h"
#include "src/value_object/detail/bracketed_list.h"

namespace corvane::front {
namespace {

void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would be negative, hence
        // below 0x20, and be escaped. As 195 it is copied unchanged, which keeps multi-byte
        // characters whole.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string doubleText(double number) {
  // NaN and infinities are dealt with first, so shortestDoubleText gets finite numbers only.
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  return common::shortestDoubleText(number);
}

void appendValueObject(std::string& out, const ValueObject& valueObject);

void appendPayload(std::string& out, const Value& value) {
  // The kind is the variant's index, so the std::get in each case names the alternative that is
  // held.
  switch (value.kind()) {
    case ValueKind::String: appendQuoted(out, std::get<std::string>(value.payload)); break;
    case ValueKind::Long: out += std::to_string(std::get<std::int64_t>(value.payload)); break;
    case ValueKind::Array:
      detail::appendBracketed(out, std::get<Value::Array>(value.payload), ", ",
                              [&](const ValueObject& element) { appendValueObject(out, element); });
      break;
    case ValueKind::Binary:
      detail::appendBracketed(out, std::get<Value::Binary>(value.payload), ", ",
                              [&](std::uint8_t byte) { out += std::to_string(byte); });
      break;
    case ValueKind::Boolean: out += std::get<bool>(value.payload) ? "true" : "false"; break;
    case ValueKind::Double: out += doubleText(std::get<double>(value.payload)); break;
  }
}

void appendValueObject(std::string& out, const ValueObject& valueObject) {
  out += "ValueObject { value: ";
  out += kindName(valueObject.value.kind());
  out += '(';
  appendPayload(out, valueObject.value);
  out += "), timestamp: ";
  out += std::to_string(valueObject.timestamp);
  out += ", quality: ";
  out += qualityName(valueObject.quality);
  out += " }";
}

}  // namespace

std::string debugForm(const ValueObject& valueObject) {
  std::string out;
  appendValueObject(out, valueObject);
  return out;
}

}  // namespace corvane::front
