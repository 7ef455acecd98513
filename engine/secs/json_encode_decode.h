// JSONEncodeDecode: the JSON texts of SECS data that the engine publishes (items, lists, variable
// values, reports, event reports, traces, alarms) and the readers of the JSON shapes that the
// application sends. Writers build the text byte for byte; every text they write is valid JSON,
// whatever the names and values hold. Readers return new items owned by the caller. Stateless;
// any thread.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/error_kind.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::secs {

class SecsFormat00;

// A value given to a reader that cannot become the item or map asked for: JSON syntax, a
// missing or mistyped member, or a value that does not fit its item kind.
class JsonUpdateFailedException : public std::runtime_error, public common::ErrorKinded {
 public:
  common::ErrorKind kind() const noexcept override { return common::ErrorKind::JSON_UPDATE_FAILED; }
  using std::runtime_error::runtime_error;
};

// A named variable as the report writers see it: its current item (absent when it has none)
// and the format number of its values.
struct JsonVariable {
  std::string name;
  SecsFormatPtr value;
  int valueFormat = 20;
};

// A report, event or trace: its name, its id as text (written as a JSON number when it is an
// integer, else as a JSON string) and its contents.
struct JsonReport {
  std::string name;
  std::string id;
  std::vector<JsonVariable> variables;
};

struct JsonEvent {
  std::string name;
  std::string id;
  std::vector<JsonReport> reports;
};

struct JsonTrace {
  std::string name;
  std::string id;
  std::vector<JsonVariable> variables;
};

struct JsonAlarm {
  std::string id;
  std::string text;
  std::uint8_t code = 0;
};

class JSONEncodeDecode {
 public:
  JSONEncodeDecode() = delete;

  static std::string secsFormatToJSON(const SecsFormat& item);
  static std::string secsFormat00ToJSON(const SecsFormat00& list);
  static std::string valuesToJSON(const std::vector<JsonVariable>& variables);
  static std::string reportToJSON(const JsonReport& report, const std::optional<std::string>& timestamp);
  static std::string eventMessageToJSON(const JsonEvent& event, const std::optional<std::string>& timestamp);
  static std::string traceToJSON(const JsonTrace& trace, const std::optional<std::string>& timestamp);
  static std::string alarmToJSON(const JsonAlarm& alarm, const std::optional<std::string>& timestamp);
  // The type code as text ("54"), absent for a data item.
  [[nodiscard]] static std::optional<std::string> secsFormatType(const SecsFormat& item);

  // The variable's item, or a zero-length item of its value format (a zero-length ASCII item
  // for formats without an item kind).
  static SecsFormatPtr currentValue(const JsonVariable& variable);

  // The readers make items of what the application wrote. Throws nlohmann::json::exception when
  // the object has neither "values" nor a string "value", JsonUpdateFailedException when a value
  // cannot become an item of its type (a text for an ASCII item with a byte outside ASCII
  // included).
  static SecsFormatPtr decodeSecsFormat(const nlohmann::json& object);
  // Throws JsonUpdateFailedException.
  static std::shared_ptr<SecsFormat00> decodeSecsFormat00(std::string_view text);
  // Throws nlohmann::json::exception when the text is no JSON object of item objects,
  // JsonUpdateFailedException when a value cannot become an item of its type.
  static std::map<std::string, SecsFormatPtr> decodeMessage(std::string_view text);
  // Throws JsonUpdateFailedException.
  static std::map<std::string, std::string> decodeDVVALs(std::string_view text);
};

}  // namespace corvane::secs
