/*
 * Appends the JSON to one string shared by all helpers. A record is written by appendValueObject,
 * its payload by appendPayload, and an array payload by appendElements, which returns to
 * appendValueObject for each element. toJsonArray enters at appendElements and so yields the bare
 * list without a surrounding record.
 */
#include "src/value_object/value_json.h"

#include <cmath>
#include <cstdio>

#include "engine/common/json_text.h"
#include "engine/common/number_text.h"
#include "src/value_object/detail/bracketed_list.h"

namespace corvane::front {
namespace {

void appendString(std::string& out, const std::string& text) {
  out += '"';
  // The quotes are written here, around the escaped text.
  common::appendEscapedJSON(out, text);
  out += '"';
}

void appendValueObject(std::string& out, const ValueObject& valueObject);

// The span lets an Array payload and the caller's list of toJsonArray share this code; an empty
// one gives [].
void appendElements(std::string& out, std::span<const ValueObject> valueObjects) {
  detail::appendBracketed(out, valueObjects, ",",
                          [&](const ValueObject& element) { appendValueObject(out, element); });
}

void appendPayload(std::string& out, const Value& value) {
  switch (value.kind()) {
    case ValueKind::String: appendString(out, std::get<std::string>(value.payload)); break;
    case ValueKind::Long: out += std::to_string(std::get<std::int64_t>(value.payload)); break;
    case ValueKind::Array: appendElements(out, std::get<Value::Array>(value.payload)); break;
    case ValueKind::Binary:
      // Bytes become a list of decimal numbers, so 0x01 and 0xFF give {"Binary":[1,255]}.
      detail::appendBracketed(out, std::get<Value::Binary>(value.payload), ",",
                              [&](std::uint8_t byte) { out += std::to_string(byte); });
      break;
    case ValueKind::Boolean: out += std::get<bool>(value.payload) ? "true" : "false"; break;
    case ValueKind::Double: {
      const double number = std::get<double>(value.payload);
      // The kind's key stays even when the number is lost: an infinity gives {"Double":null}.
      out += std::isfinite(number) ? common::shortestDoubleText(number) : "null";
      break;
    }
  }
}

void appendValueObject(std::string& out, const ValueObject& valueObject) {
  out += "{\"value\":{\"";
  // Kind and quality names go in unescaped because they are fixed plain words.
  out += kindName(valueObject.value.kind());
  out += "\":";
  appendPayload(out, valueObject.value);
  out += "},\"timestamp\":";
  out += std::to_string(valueObject.timestamp);
  out += ",\"quality\":\"";
  out += qualityName(valueObject.quality);
  out += "\"}";
}

}  // namespace

std::string toJson(const ValueObject& valueObject) {
  std::string out;
  appendValueObject(out, valueObject);
  return out;
}

std::string toJsonArray(std::span<const ValueObject> valueObjects) {
  std::string out;
  appendElements(out, valueObjects);
  return out;
}

}  // namespace corvane::front
