/*
 * Converts items, reports, events, traces and alarms to JSON text and builds items back from JSON.
 * The writing side is a set of append functions sharing one output string: appendItem and
 * appendList call each other for nested lists, and the report, event and trace writers end in
 * appendValues. The reading side parses text with a nesting limit, then Decoder turns the JSON
 * tree into items, choosing the item class by type code. Scalar values travel as JSON strings with
 * a numeric type code beside them; a value without a code is read as ASCII.
 */
#include "engine/secs/json_encode_decode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"
#include "engine/common/json_text.h"
#include "engine/common/utf8.h"
#include "engine/secs/secs_format.h"
#include "engine/secs/secs_number_text.h"
#include "engine/secs/secs_settings.h"

namespace corvane::secs {
namespace {

using nlohmann::json;

// ---- writing ----
// Every writer appends to the caller's text, so that a report or event is written into one
// growing buffer instead of a temporary text per value.

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Nearly every value is plain ASCII, which needs no repair.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    common::appendEscapedJSON(out, text);
  } else {
    common::appendEscapedJSON(out, common::toLossyUtf8(text));
  }
  out += '"';
}

void appendNumber(std::string& out, long long number) {
  // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
  // of room and its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// An id that is a JSON integer is written as one; any other id as a JSON string, so that the
// text stays JSON whatever the id holds.
void appendIdText(std::string& out, std::string_view id) {
  std::string_view digits = id;
  if (digits.starts_with('-')) {
    digits.remove_prefix(1);
  }
  // JSON forbids leading zeros, so 0 and -5 pass as numbers while 007, a lone minus and an empty
  // id become strings.
  const bool integer = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
                       (digits.size() == 1 || digits.front() != '0');
  if (integer) {
    out += id;
  } else {
    appendJsonString(out, id);
  }
}

bool isArrayKind(FormatCode code) {
  return code != FormatCode::List && code != FormatCode::Binary && code != FormatCode::Ascii &&
         code != FormatCode::TwoByteText;
}

// The bytes of one element of an array kind (a boolean's length counts elements).
std::size_t elementSize(FormatCode code) {
  switch (code) {
    case FormatCode::I2:
    case FormatCode::U2: return 2;
    case FormatCode::I4:
    case FormatCode::U4:
    case FormatCode::F4: return 4;
    case FormatCode::I8:
    case FormatCode::U8:
    case FormatCode::F8: return 8;
    default: return 1;
  }
}

// The string value as a JSON string, except that a numeric or boolean array keeps every
// element, separated by one blank, where the plain string value holds only the first.
void appendValueText(std::string& out, const SecsFormat& item) {
  // A single value, the common case, needs no list of its elements.
  if (!isArrayKind(item.formatCode()) || item.getLength() <= elementSize(item.formatCode())) {
    appendJsonString(out, item.getStringValue());
    return;
  }
  // getArray only reads; it is not const because non-array kinds hand out themselves.
  const std::vector<SecsFormatPtr> elements = const_cast<SecsFormat&>(item).getArray();
  if (elements.size() <= 1) {
    appendJsonString(out, item.getStringValue());
    return;
  }
  std::string text;
  for (const SecsFormatPtr& element : elements) {
    if (!text.empty()) {
      text += ' ';
    }
    text += element->getStringValue();
  }
  appendJsonString(out, text);
}

void appendTypeSuffix(std::string& out, const SecsFormat& item) {
  if (!item.isDataItem()) {
    out += ", \"type\":";
    appendNumber(out, formatNumber(item.formatCode()));
  }
}

const SecsFormat00* asList(const SecsFormat& item) {
  // Asked of every value written: the code answers for nearly all without a cast.
  if (item.formatCode() != FormatCode::List) {
    return nullptr;
  }
  if (const auto* list = dynamic_cast<const SecsFormat00*>(&item)) {
    return list;
  }
  // A data item holding a list hands out the list itself.
  const std::vector<SecsFormatPtr> inner = const_cast<SecsFormat&>(item).getArray();
  // The returned pointer is borrowed. The shared pointers in inner are gone after the return, so
  // it is good for as long as the item itself holds the list.
  return inner.empty() ? nullptr : dynamic_cast<const SecsFormat00*>(inner.front().get());
}

void appendBinaryValues(std::string& out, const SecsFormat& item) {
  // The data bytes follow the format byte and its length bytes.
  const std::vector<std::uint8_t> bytes = item.getFormattedBytes();
  // The format byte's low two bits count the length bytes. For 21 02 0A 0B the data starts at
  // index 2 and the text is 10,11.
  const std::size_t dataStart = 1 + (bytes.front() & 0x03);
  for (std::size_t i = dataStart; i < bytes.size(); ++i) {
    if (i > dataStart) {
      out += ',';
    }
    appendNumber(out, bytes[i]);
  }
}

void appendTimestamp(std::string& out, const std::optional<std::string>& timestamp) {
  if (timestamp) {
    out += ", \"timestamp\":";
    appendJsonString(out, *timestamp);
  }
}

void appendList(std::string& out, const SecsFormat00& list);

void appendItem(std::string& out, const SecsFormat& item) {
  if (const SecsFormat00* list = asList(item)) {
    appendList(out, *list);
    return;
  }
  // Several binary bytes are written as an array of numbers, which Decoder::item accepts when the
  // type says binary. A single byte, or none, takes the string form below.
  if (item.formatCode() == FormatCode::Binary && item.getLength() > 1) {
    out += " { \"value\": [ ";
    appendBinaryValues(out, item);
    out += " ] ";
    if (item.isDataItem()) {
      out += '}';
    } else {
      appendTypeSuffix(out, item);
      out += " }";
    }
    return;
  }
  out += " { \"value\":";
  appendValueText(out, item);
  appendTypeSuffix(out, item);
  out += " }";
}

void appendList(std::string& out, const SecsFormat00& list) {
  const std::vector<SecsFormatPtr> elements = list.elements();
  if (elements.empty()) {
    out += "{ \"values\": []  }";
    return;
  }
  // Elements of one non-list code share a single type behind the array: two U4 items give [
  // "1","2" ] , "type":54. A data item, a nested list or a second code makes every element its own
  // object. In the compact form a binary element goes through its string value, whatever its
  // length.
  const FormatCode first = elements.front()->formatCode();
  const bool compact = std::all_of(elements.begin(), elements.end(), [first](const SecsFormatPtr& element) {
    return !element->isDataItem() && element->formatCode() == first && first != FormatCode::List;
  });
  out += " { \"values\": [ ";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    if (compact) {
      appendValueText(out, *elements[i]);
    } else {
      appendItem(out, *elements[i]);
    }
  }
  if (compact) {
    out += " ] , \"type\":";
    appendNumber(out, formatNumber(first));
    out += " }";
  } else {
    out += " ]  }";
  }
}

void appendValues(std::string& out, const std::vector<JsonVariable>& variables) {
  bool firstVariable = true;
  for (const JsonVariable& variable : variables) {
    if (!firstVariable) {
      out += ',';
    }
    firstVariable = false;
    // Holding the pointer until this variable is written keeps the list that asList borrows from
    // it alive.
    const SecsFormatPtr value = JSONEncodeDecode::currentValue(variable);
    out += '{';
    appendJsonString(out, variable.name);
    out += ':';
    if (const SecsFormat00* list = asList(*value)) {
      appendList(out, *list);
    } else {
      appendValueText(out, *value);
    }
    // The type stands beside the name, not inside the value: {"Temp":"5", "type":54 }. A data item
    // adds none.
    appendTypeSuffix(out, *value);
    out += " }";
  }
}

// A report or trace: its name, its variables and its id under `idKey`.
void appendNamedValues(std::string& out, std::string_view name, const std::vector<JsonVariable>& variables,
                       std::string_view idKey, std::string_view id, const std::optional<std::string>& timestamp) {
  out += " { ";
  appendJsonString(out, name);
  out += ": [ ";
  appendValues(out, variables);
  out += " ], \"";
  out += idKey;
  out += "\":";
  appendIdText(out, id);
  appendTimestamp(out, timestamp);
  out += '}';
}

// A first guess at a text's size, so that most texts grow without reallocating.
constexpr std::size_t kBytesPerVariable = 48;

// ---- reading ----

constexpr std::size_t kJsonLevelsPerList = 2;  // the list object and its "values" array

// The depth limit is read from the settings when an instance is made, so one decoding keeps one
// limit even if the setting changes meanwhile.
struct Limits {
  std::size_t maxListDepth = SecsSettings::instance().maxListDepth();
};

// Parses without letting nesting outgrow what item reading accepts, so that no later step
// recurses without bound.
json parseLimited(std::string_view text, const Limits& limits) {
  try {
    // With a depth of 64 the limit is 130: 128 levels for the lists, one for the outer object of a
    // message and one for the object of the innermost item.
    return common::parseJsonWithin(text, limits.maxListDepth * kJsonLevelsPerList + 2);
  } catch (const common::JsonNestingError& failure) {
    throw JsonUpdateFailedException(failure.what());
  }
}

// A "type" member as a type code. A number too large for any code is no code (an ASCII item);
// what is not a number fails with the JSON reader's own type error.
int typeCodeOf(const json& type) {
  if (!type.is_number()) {
    return type.get<int>();
  }
  // Every JSON number converts to a double; a plain conversion to int could overflow.
  const double code = type.get<double>();
  constexpr double kLargestCode = 1e6;
  // Fractions are cut off, so 20.9 selects 20. The magnitude test comes before the cast because
  // converting a double outside int's range is undefined.
  return std::isfinite(code) && std::fabs(code) < kLargestCode ? static_cast<int>(code) : -1;
}

// A value that is not a string becomes its JSON text: 12 gives "12" and true gives "true", so
// unquoted numbers and booleans in a typed list are read like quoted ones.
std::string textOf(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

std::vector<std::string_view> blankSeparated(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) {
      return tokens;
    }
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    tokens.push_back(text.substr(at, end - at));
    at = end;
  }
}

std::string className(FormatCode code) { return "SecsFormat" + std::to_string(formatNumber(code)); }

[[noreturn]] void notANumber(std::string_view token, FormatCode code) {
  throw JsonUpdateFailedException("Cannot convert \"" + std::string(token) + "\" to " + className(code));
}

// Integer types first try an exact parse within their range, then fall back to a double, which
// cuts off fractions and reports values out of range. For U1, 255 is taken exactly, 2.9 becomes 2,
// and 300 fails the exact parse, reaches the double check and is refused because it is not below
// 256.
template <class Value>
Value numberFromToken(std::string_view token, FormatCode code) {
  if constexpr (std::is_floating_point_v<Value>) {
    const auto number = detail::parseDecimalNumber(token);
    if (!number) {
      notANumber(token, code);
    }
    return detail::convertValue<Value>(*number);
  } else {
    // Integer texts are read exactly; only other number texts go through a double.
    const bool integerText = token.find_first_not_of("+-0123456789") == std::string_view::npos;
    // A double holds every integer exactly only up to 2^53, so going through one could change the
    // low digits of a large I8 or U8 value.
    if (integerText) {
      if constexpr (std::is_signed_v<Value>) {
        if (const auto value = detail::parseDecimalInteger(token, std::numeric_limits<Value>::min(),
                                                           std::numeric_limits<Value>::max())) {
          return static_cast<Value>(*value);
        }
      } else if (!token.starts_with('-')) {
        const auto value = detail::parseDecimalUnsigned(token);
        if (value && *value <= std::numeric_limits<Value>::max()) {
          return static_cast<Value>(*value);
        }
      }
    }
    const auto number = detail::parseDecimalNumber(token);
    if (!number) {
      notANumber(token, code);
    }
    const double truncated = std::trunc(*number);
    constexpr int kBits = std::numeric_limits<Value>::digits;  // without the sign bit
    const double low = std::is_signed_v<Value> ? -std::ldexp(1.0, kBits) : 0.0;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The upper bound is exclusive because 2^63 is an exact double while the largest
    // I8, 2^63 - 1, is not.
    if (!(truncated >= low && truncated < std::ldexp(1.0, kBits))) {
      throw JsonUpdateFailedException("Value \"" + std::string(token) + "\" does not fit " + className(code));
    }
    return static_cast<Value>(truncated);
  }
}

template <class Item>
SecsFormatPtr numericFromText(std::string_view text) {
  using Value = typename Item::value_type;
  const std::vector<std::string_view> tokens = blankSeparated(text);
  if (tokens.empty()) {
    // The text of a zero-length item reads back as one.
    return createZeroLengthItem(Item::kCode);
  }
  if (tokens.size() == 1) {
    return std::make_shared<Item>(numberFromToken<Value>(tokens.front(), Item::kCode));
  }
  std::vector<Value> values;
  values.reserve(tokens.size());
  for (const std::string_view token : tokens) {
    values.push_back(numberFromToken<Value>(token, Item::kCode));
  }
  return std::make_shared<Item>(std::move(values));
}

// The first letter alone decides, in either case: yes, True and t are true, no and F are false.
// Anything else must be an integer, where 0 is false and 2 or -1 is true. The token must not be
// empty; blankSeparated yields none that is.
bool booleanFromText(std::string_view original, std::string_view token) {
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(token.front())));
  if (first == 't' || first == 'y') {
    return true;
  }
  if (first == 'f' || first == 'n') {
    return false;
  }
  const auto number = detail::parseDecimalInteger(token, std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::max());
  if (!number) {
    throw JsonUpdateFailedException("Invalid Boolean \"" + std::string(original) + "\"");
  }
  return *number != 0;
}

SecsFormatPtr booleanItemFromText(std::string_view text) {
  const std::vector<std::string_view> tokens = blankSeparated(text);
  if (tokens.empty()) {
    return createZeroLengthItem(FormatCode::Boolean);
  }
  if (tokens.size() == 1) {
    return std::make_shared<SecsFormat11>(booleanFromText(text, tokens.front()));
  }
  std::vector<bool> values;
  values.reserve(tokens.size());
  for (const std::string_view token : tokens) {
    values.push_back(booleanFromText(token, token));
  }
  return std::make_shared<SecsFormat11>(std::move(values));
}

// An ASCII item holds one byte per character below 0x80; any other byte (text that was not
// UTF-8 reaches the engine with U+FFFD in its place) would reach the equipment as something
// other than the text that was meant.
std::shared_ptr<SecsFormat20> asciiItem(std::string text) {
  // The cast matters where char is signed, since a byte such as 0xC3 would be negative and pass
  // unnoticed. The UTF-8 bytes 41 C3 A9 are reported as byte 0xC3 at offset 1.
  const auto outside = std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
  if (outside != text.end()) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(*outside);
    throw JsonUpdateFailedException(std::string("Text for an ASCII item is not ASCII (byte 0x") + kHex[byte >> 4] +
                                    kHex[byte & 0x0F] + " at offset " + std::to_string(outside - text.begin()) + ")");
  }
  return std::make_shared<SecsFormat20>(std::move(text));
}

// Builds items from parsed JSON. item sends an object with a "values" array to list and a string
// value to fromText; list calls item or fromText for its elements, and a text of list type is
// parsed and handed back to list. The depth passed along bounds this recursion. JSON library
// exceptions raised in item and list are not translated there; listFromText turns them into update
// failures.
class Decoder {
 public:
  SecsFormatPtr item(const json& object, std::size_t depth) const {
    if (object.is_object() && object.contains("values") && object["values"].is_array()) {
      return list(object, depth + 1);
    }
    // The contains tests are needed because operator[] on a const JSON object has undefined
    // behaviour for a missing key; at, used for "value", throws instead.
    const json& value = object.at("value");
    const int type = object.contains("type") ? typeCodeOf(object["type"]) : formatNumber(FormatCode::Ascii);
    // Binary items of several bytes are written as an array of numbers; read them back too.
    if (type == formatNumber(FormatCode::Binary) && value.is_array()) {
      std::vector<std::uint8_t> bytes;
      for (const json& byte : value) {
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 0xFF) {
          throw JsonUpdateFailedException("Not a byte in a binary value: " + byte.dump());
        }
        bytes.push_back(byte.get<std::uint8_t>());
      }
      return std::make_shared<SecsFormat10>(std::move(bytes));
    }
    // Unlike a list element, this value must be a JSON string: a bare number raises the library's
    // type error.
    return fromText(value.get<std::string>(), type, depth);
  }

  std::shared_ptr<SecsFormat00> list(const json& object, std::size_t depth) const {
    // Here depth includes this list itself, so with a limit of 64 the 65th level is refused.
    if (depth > limits_.maxListDepth) {
      throw JsonUpdateFailedException("Lists nested deeper than " + std::to_string(limits_.maxListDepth) +
                                      " levels");
    }
    const json& values = object.at("values");
    auto result = std::make_shared<SecsFormat00>(values.size());
    if (values.empty()) {
      return result;
    }
    // One type for the whole list, the compact form appendList writes. It applies to every
    // element, even one that is an object: textOf turns that into JSON text, which a list type
    // parses again.
    if (object.contains("type")) {
      const int type = typeCodeOf(object["type"]);
      for (const json& element : values) {
        result->add(fromText(textOf(element), type, depth));
      }
      return result;
    }
    // Without a type, the elements are decoded as items only if all are objects. In a mixed list
    // each one becomes ASCII text, so ["A", 5] gives "A" and "5", and an object gives its JSON
    // text.
    const bool allObjects =
        std::all_of(values.begin(), values.end(), [](const json& element) { return element.is_object(); });
    for (const json& element : values) {
      result->add(allObjects ? item(element, depth) : asciiItem(textOf(element)));
    }
    return result;
  }

  // `depth` counts the lists around the item being made.
  SecsFormatPtr fromText(const std::string& text, int type, std::size_t depth) const {
    const std::optional<FormatCode> code = formatCodeFromNumber(type);
    // Unknown codes fall back to ASCII, and the JIS-8 and two-byte text codes are made into ASCII
    // items as well, so their text must be ASCII too.
    switch (code.value_or(FormatCode::Ascii)) {
      case FormatCode::List: return listFromText(text, depth);
      case FormatCode::Binary: return std::make_shared<SecsFormat10>(text);
      case FormatCode::Boolean: return booleanItemFromText(text);
      case FormatCode::I8: return numericFromText<SecsFormat30>(text);
      case FormatCode::I1: return numericFromText<SecsFormat31>(text);
      case FormatCode::I2: return numericFromText<SecsFormat32>(text);
      case FormatCode::I4: return numericFromText<SecsFormat34>(text);
      case FormatCode::F8: return numericFromText<SecsFormat40>(text);
      case FormatCode::F4: return numericFromText<SecsFormat44>(text);
      case FormatCode::U8: return numericFromText<SecsFormat50>(text);
      case FormatCode::U1: return numericFromText<SecsFormat51>(text);
      case FormatCode::U2: return numericFromText<SecsFormat52>(text);
      case FormatCode::U4: return numericFromText<SecsFormat54>(text);
      case FormatCode::Ascii:
      case FormatCode::Jis8:
      case FormatCode::TwoByteText: break;
    }
    return asciiItem(text);
  }

  // A list text: every failure is an update failure.
  std::shared_ptr<SecsFormat00> listFromText(std::string_view text, std::size_t depth) const {
    try {
      // The nesting limit of the parse starts afresh for a text inside a list, but depth carries
      // over, so list still counts all levels from the outermost.
      const json object = parseLimited(text, limits_);
      if (!object.is_object() || !object.contains("values") || !object["values"].is_array()) {
        throw JsonUpdateFailedException("A list needs a \"values\" array: " + std::string(text));
      }
      return list(object, depth + 1);
    } catch (const json::exception& failure) {
      throw JsonUpdateFailedException(failure.what());
    }
  }

  const Limits& limits() const { return limits_; }

 private:
  Limits limits_;
};

}  // namespace

std::optional<std::string> JSONEncodeDecode::secsFormatType(const SecsFormat& item) {
  if (item.isDataItem()) {
    return std::nullopt;
  }
  return std::to_string(formatNumber(item.formatCode()));
}

std::string JSONEncodeDecode::secsFormatToJSON(const SecsFormat& item) {
  std::string text;
  appendItem(text, item);
  return text;
}

std::string JSONEncodeDecode::secsFormat00ToJSON(const SecsFormat00& list) {
  std::string text;
  appendList(text, list);
  return text;
}

// A variable without a value is shown as a zero-length item of its declared format; an unknown
// format or two-byte text gives an empty ASCII item.
SecsFormatPtr JSONEncodeDecode::currentValue(const JsonVariable& variable) {
  if (variable.value) {
    return variable.value;
  }
  const std::optional<FormatCode> code = formatCodeFromNumber(variable.valueFormat);
  const bool text = !code || *code == FormatCode::Ascii || *code == FormatCode::TwoByteText;
  return createZeroLengthItem(text ? FormatCode::Ascii : *code);
}

std::string JSONEncodeDecode::valuesToJSON(const std::vector<JsonVariable>& variables) {
  std::string text;
  text.reserve(variables.size() * kBytesPerVariable);
  appendValues(text, variables);
  return text;
}

std::string JSONEncodeDecode::reportToJSON(const JsonReport& report, const std::optional<std::string>& timestamp) {
  std::string text;
  text.reserve(64 + report.variables.size() * kBytesPerVariable);
  appendNamedValues(text, report.name, report.variables, "rptid", report.id, timestamp);
  return text;
}

std::string JSONEncodeDecode::eventMessageToJSON(const JsonEvent& event,
                                                 const std::optional<std::string>& timestamp) {
  // Counted first so that one reservation covers the event: two reports with ten variables
  // together reserve 64 * 3 + 10 * 48 = 672 bytes. Longer texts simply grow.
  std::size_t variables = 0;
  for (const JsonReport& report : event.reports) {
    variables += report.variables.size();
  }
  std::string text;
  text.reserve(64 * (1 + event.reports.size()) + variables * kBytesPerVariable);
  text += " { ";
  appendJsonString(text, event.name);
  text += ": [ ";
  for (std::size_t i = 0; i < event.reports.size(); ++i) {
    if (i > 0) {
      text += ',';
    }
    const JsonReport& report = event.reports[i];
    appendNamedValues(text, report.name, report.variables, "rptid", report.id, std::nullopt);
  }
  text += " ], \"ceid\":";
  appendIdText(text, event.id);
  appendTimestamp(text, timestamp);
  text += '}';
  return text;
}

std::string JSONEncodeDecode::traceToJSON(const JsonTrace& trace, const std::optional<std::string>& timestamp) {
  std::string text;
  text.reserve(64 + trace.variables.size() * kBytesPerVariable);
  appendNamedValues(text, trace.name, trace.variables, "trid", trace.id, timestamp);
  return text;
}

std::string JSONEncodeDecode::alarmToJSON(const JsonAlarm& alarm, const std::optional<std::string>& timestamp) {
  // The top bit tells set from clear and the low seven bits are the code written: 0x85 gives alcd
  // 5 with action "set", 0x05 the same alcd with "clear".
  constexpr std::uint8_t kSetBit = 0x80;
  std::string text = " { \"alid\":";
  appendIdText(text, alarm.id);
  text += ", \"altx\":";
  appendJsonString(text, alarm.text);
  text += ", \"alcd\":";
  appendNumber(text, alarm.code & 0x7F);
  text += ", \"action\":";
  text += (alarm.code & kSetBit) != 0 ? "\"set\"" : "\"clear\"";
  appendTimestamp(text, timestamp);
  text += " }";
  return text;
}

// Works on JSON that is already parsed, so the parse limit does not apply and list's depth check
// is what bounds the recursion. Exceptions of the JSON library reach the caller unchanged, unlike
// in decodeSecsFormat00.
SecsFormatPtr JSONEncodeDecode::decodeSecsFormat(const nlohmann::json& object) { return Decoder().item(object, 0); }

std::shared_ptr<SecsFormat00> JSONEncodeDecode::decodeSecsFormat00(std::string_view text) {
  return Decoder().listFromText(text, 0);
}

// Each parameter starts at depth 0 and so has the full list allowance. One that fails to decode
// fails the whole message. JSON other than an object raises the library's type error at get_ref,
// which is not translated here.
std::map<std::string, SecsFormatPtr> JSONEncodeDecode::decodeMessage(std::string_view text) {
  const Decoder decoder;
  const json object = parseLimited(text, decoder.limits());
  std::map<std::string, SecsFormatPtr> parameters;
  for (const auto& [name, value] : object.get_ref<const json::object_t&>()) {
    parameters[name] = decoder.item(value, 0);
  }
  return parameters;
}

std::map<std::string, std::string> JSONEncodeDecode::decodeDVVALs(std::string_view text) {
  try {
    const json object = parseLimited(text, Limits{});
    std::map<std::string, std::string> values;
    for (const json& entry : object.at("values").get_ref<const json::array_t&>()) {
      // Ids are compared as text, so 7 and "7" are the same key and the later entry replaces the
      // earlier one.
      values[textOf(entry.at("dvid"))] = textOf(entry.at("dvval"));
    }
    return values;
  } catch (const json::exception& failure) {
    throw JsonUpdateFailedException(failure.what());
  }
}

}  // namespace corvane::secs
