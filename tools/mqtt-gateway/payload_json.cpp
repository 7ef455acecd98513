/*
 * Converts library values to JSON payload text and checks the JSON commands that come in. On the
 * way out, payloadOf calls payloadJson, which takes value and kind from valueJson and adds quality
 * and time; for arrays the two functions call each other, element by element. On the way in,
 * parseCommand settles the kind first, given or inferred, then tests the value against it, and a
 * fault comes back as text. What valueJson obtains from the library it must also free.
 */
#include "tools/mqtt-gateway/payload_json.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace corvane::mqtt {
namespace {

using nlohmann::json;
// Keys stay in the order written: value, kind, quality, time.
using ordered = nlohmann::ordered_json;

// Must agree with the switch in valueJson: codes not listed there are read as text, so they are
// named String here.
const char* kindName(std::uint8_t code) {
  switch (code) {
    case 1: return "Long";
    case 2: return "Array";
    case 3: return "Binary";
    case 4: return "Boolean";
    case 5: return "Double";
    default: return "String";
  }
}

// Copies the text before the library's buffer is freed; a null text gives an empty string.
std::string textOf(const Value* value) {
  char* text = get_string_value(value);
  std::string copy = text ? text : "";
  free_allocated_string(text);
  return copy;
}

ordered payloadJson(const ValueObject* object, bool jsonText);

// The value and its kind name.
std::pair<ordered, std::string> valueJson(const ValueObject* object, bool jsonText) {
  Value* value = get_value(object);
  const std::uint8_t code = get_value_type(value);
  std::pair<ordered, std::string> result{nullptr, kindName(code)};
  switch (code) {
    case 1: result.first = get_long_value(value); break;
    case 4: result.first = get_boolean_value(value); break;
    case 5: result.first = get_double_value(value); break;  // NaN and infinities dump as null
    case 3: {
      const std::size_t length = get_binary_length(value);
      std::uint8_t* bytes = get_binary_value(value);
      result.first = ordered::array();
      for (std::size_t i = 0; i < length; ++i) result.first.push_back(bytes[i]);
      free_binary(bytes, length);
      break;
    }
    case 2: {
      result.first = ordered::array();
      const std::size_t length = get_array_length(value);
      for (std::size_t i = 0; i < length; ++i) {
        ValueObject* element = get_array_element(value, i);
        // Each element becomes a full payload with its own kind, quality and time. Passing false
        // keeps a text inside an array a string even if it would parse as JSON.
        result.first.push_back(payloadJson(element, false));
        free_value_object(element);
      }
      break;
    }
    default: {
      std::string text = textOf(value);
      if (jsonText) {
        ordered document = ordered::parse(text, nullptr, false);
        // Text that fails to parse gives a discarded document, which is not structured, and so
        // stays a String. So does a bare scalar: the text 42 goes out as "42" with kind String,
        // while {"a":1} goes out as an object with kind Json.
        if (document.is_structured()) {
          result = {std::move(document), "Json"};
          // This leaves only the switch, so free_value below still runs.
          break;
        }
      }
      result.first = std::move(text);
    }
  }
  free_value(value);
  return result;
}

ordered payloadJson(const ValueObject* object, bool jsonText) {
  auto [value, kind] = valueJson(object, jsonText);
  ordered payload = ordered::object();
  payload["value"] = std::move(value);
  payload["kind"] = kind;
  payload["quality"] = get_quality(object);
  payload["time"] = isoTime(get_timestamp(object));
  return payload;
}

// Needs "value" to be present: operator[] on a const object must not be given a missing key.
std::variant<CommandKind, std::string> kindOf(const json& command) {
  const auto given = command.find("kind");
  const json& value = command["value"];
  if (given == command.end()) {
    if (value.is_string()) return CommandKind::String;
    if (value.is_boolean()) return CommandKind::Boolean;
    // The parser tells 1.0 from 1: the first becomes Double, the second Long.
    if (value.is_number_float()) return CommandKind::Double;
    if (value.is_number()) return CommandKind::Long;
    if (value.is_structured()) return CommandKind::Json;
    return std::string("\"value\" is null: give a value");
  }
  if (!given->is_string()) return std::string("\"kind\" must be a text");
  const std::string name = given->get<std::string>();
  if (name == "String") return CommandKind::String;
  if (name == "Long") return CommandKind::Long;
  if (name == "Double") return CommandKind::Double;
  if (name == "Boolean") return CommandKind::Boolean;
  if (name == "Binary") return CommandKind::Binary;
  if (name == "Json") return CommandKind::Json;
  return "unknown kind \"" + name + "\" (String, Long, Double, Boolean, Binary or Json)";
}

// Why `value` does not fit `kind`; empty when it does.
std::string misfit(CommandKind kind, const json& value) {
  switch (kind) {
    case CommandKind::String:
      if (!value.is_string()) return "kind String needs a text value";
      return value.get_ref<const std::string&>().find('\0') == std::string::npos ? "" : "a text must not hold NUL";
    case CommandKind::Long:
      // Non-negative numbers are parsed as unsigned, so 9223372036854775808, one past the signed
      // maximum, would otherwise pass as an integer. Numbers too big even for unsigned 64 bits are
      // parsed as floating point and fail the first test.
      if (value.is_number_integer() && !(value.is_number_unsigned() &&
                                         value.get<std::uint64_t>() >
                                             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return "";
      }
      return "kind Long needs a whole number within 64 bits";
    case CommandKind::Double:
      return value.is_number() ? "" : "kind Double needs a number";
    case CommandKind::Boolean:
      return value.is_boolean() ? "" : "kind Boolean needs true or false";
    case CommandKind::Binary:
      if (!value.is_array()) return "kind Binary needs an array of bytes";
      for (const auto& byte : value) {
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) {
          return "kind Binary needs bytes from 0 to 255";
        }
      }
      return "";
    case CommandKind::Json:
      return value.is_null() ? "kind Json needs a value" : "";
  }
  return "";
}

}  // namespace

std::string payloadOf(const ValueObject* value, bool json) {
  // Compact output. With replace, bytes that are not valid UTF-8 become U+FFFD; the default
  // handler would throw.
  return payloadJson(value, json).dump(-1, ' ', false, ordered::error_handler_t::replace);
}

std::string isoTime(std::int64_t millis) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(millis)};
  // floor rounds towards the past, so times before 1970 work as well: -1 gives the day 1969-12-31
  // and the clock 23:59:59.999, where truncation would leave a negative clock.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::variant<Command, std::string> parseCommand(std::string_view payload) {
  // The false turns off parse exceptions; a failed parse yields a discarded value instead.
  json command = json::parse(payload, nullptr, false);
  if (command.is_discarded()) return std::string("the payload is not JSON");
  if (!command.is_object()) return std::string("the payload must be a JSON object with a \"value\"");
  if (!command.contains("value")) return std::string("the payload has no \"value\"");
  auto kind = kindOf(command);
  if (auto* fault = std::get_if<std::string>(&kind)) return *fault;
  Command result{std::get<CommandKind>(kind), std::move(command["value"])};
  if (auto fault = misfit(result.kind, result.value); !fault.empty()) return fault;
  return result;
}

}  // namespace corvane::mqtt
