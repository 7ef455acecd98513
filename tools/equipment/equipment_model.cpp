/*
 * Turns JSON text into an EquipmentModel in two passes over the same text: the engine's reader
 * builds the host part first, then the raw JSON is parsed again for the additional fields.
 * readEquipmentModel() makes the lists exist, checks the references between them, and only then
 * pairs each variable with its JSON object by id to build its details. The helpers refuse a bad
 * field by throwing ModelFileError with the item in the text, and loadEquipmentModel() puts the
 * file name in front. The model is returned only after every check has passed.
 */
#include "tools/equipment/equipment_model.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"
#include "engine/gem/gem_model_json.h"
#include "engine/secs/json_encode_decode.h"

namespace corvane::equipment {
namespace {

using nlohmann::json;

std::string named(std::string_view kind, std::int64_t id, const std::string& name) {
  return std::string(kind) + " " + std::to_string(id) + " (\"" + name + "\")";
}

// The model's own JSON objects of a list, by id, for the fields the host reader skips.
std::map<std::int64_t, const json*> objectsById(const json& document, const char* list) {
  std::map<std::int64_t, const json*> objects;
  const auto found = document.find(list);
  // A missing list, or one that is no array, yields an empty map, and the variables then get
  // details with nothing set.
  if (found == document.end() || !found->is_array()) return objects;
  for (const json& element : *found) {
    if (!element.is_object()) continue;
    const auto id = element.find("id");
    if (id == element.end()) continue;
    // The host reader has accepted the id already, also when it came as a string.
    std::int64_t value = 0;
    if (id->is_string()) {
      value = std::stoll(id->get<std::string>());
    } else if (id->is_number_integer()) {
      value = id->get<std::int64_t>();
    } else if (id->is_number()) {
      value = static_cast<std::int64_t>(id->get<double>());
    }
    // The map holds pointers into the document, so the document must outlive it and stay
    // unchanged. For an id that occurs twice, emplace keeps the first object.
    objects.emplace(value, &element);
  }
  return objects;
}

// Converts a JSON scalar to an item of the variable's format by way of the engine's JSON decoder.
// Whatever the decoder throws is rethrown as ModelFileError, so callers have one exception type to
// handle.
secs::SecsFormatPtr valueItem(const json& value, std::int32_t valueType, const std::string& item, const char* field) {
  if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
    throw ModelFileError(item + ": \"" + field + "\" must be a number, a text or a boolean, not " + value.dump());
  }
  if (valueType == secs::formatNumber(secs::FormatCode::List)) {
    throw ModelFileError(item + ": a list variable takes no \"" + field + "\"");
  }
  try {
    // The decoder is given the value as text in every case: a string goes in without its quotes,
    // while a number or boolean goes in as its JSON spelling, so 12.5 becomes "12.5" and true
    // becomes "true".
    return secs::JSONEncodeDecode::decodeSecsFormat(
        json{{"value", value.is_string() ? value.get<std::string>() : value.dump()}, {"type", valueType}});
  } catch (const std::exception& error) {
    throw ModelFileError(item + ": \"" + field + "\" " + value.dump() + " does not fit format " +
                         std::to_string(valueType) + ": " + error.what());
  }
}

std::optional<double> bound(const json& object, const char* field, const std::string& item) {
  const auto found = object.find(field);
  // An explicit null counts as absent, here as in text(), so a model may list a field without
  // setting it.
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_number()) throw ModelFileError(item + ": \"" + field + "\" must be a number, not " + found->dump());
  return found->get<double>();
}

std::string text(const json& object, const char* field, const std::string& item, std::string fallback) {
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) return fallback;
  if (!found->is_string()) throw ModelFileError(item + ": \"" + field + "\" must be a text, not " + found->dump());
  return found->get<std::string>();
}

VariableDetails detailsOf(const gem::GemValueVariable& variable, const json& object) {
  const std::string item = named("variable", variable.getId(), variable.getName());
  const std::int32_t type = effectiveValueType(variable);
  VariableDetails details;
  details.units = text(object, "units", item, "");
  if (const auto value = object.find("value"); value != object.end() && !value->is_null()) {
    details.value = valueItem(*value, type, item, "value");
  }
  const bool constant = variable.getVidType() == kConstant;
  // The fields reserved for constants are refused on other variables rather than ignored, but a
  // null one passes. The test with contains() must come first, because operator[] on a const JSON
  // object requires the key to exist.
  for (const char* field : {"minimum", "maximum", "default"}) {
    if (!constant && object.contains(field) && !object[field].is_null()) {
      throw ModelFileError(item + ": \"" + field + "\" belongs to constants (vidType 1) only");
    }
  }
  if (!constant) return details;
  details.minimum = bound(object, "minimum", item);
  details.maximum = bound(object, "maximum", item);
  // Limits are compared only when both are given, and equal ones are accepted, which pins the
  // constant to a single number.
  if (details.minimum && details.maximum && *details.minimum > *details.maximum) {
    throw ModelFileError(item + ": \"minimum\" is above \"maximum\"");
  }
  if (const auto initial = object.find("default"); initial != object.end() && !initial->is_null()) {
    details.defaultValue = valueItem(*initial, type, item, "default");
    // Both limits are inclusive and a missing one does not restrict: with minimum 0 and maximum
    // 100, a default of 100 passes and 100.5 is refused.
    if (initial->is_number() && ((details.minimum && initial->get<double>() < *details.minimum) ||
                                 (details.maximum && initial->get<double>() > *details.maximum))) {
      throw ModelFileError(item + ": \"default\" " + initial->dump() + " lies outside its limits");
    }
  }
  return details;
}

// Walks the lists in the order of their dependence: variable ids are collected first, then reports
// are checked against them, then events against the reports. It dereferences the three lists
// without a test, so they must exist before the call.
void checkReferences(const gem::GemHostModel& model) {
  std::set<std::int64_t> vids;
  for (const auto& variable : *model.vids()) {
    // A vidType of -1 is let through as well as 1 to 3.
    if (variable.getVidType() != -1 && (variable.getVidType() < kConstant || variable.getVidType() > kDataVariable)) {
      throw ModelFileError(named("variable", variable.getId(), variable.getName()) + ": vidType " +
                           std::to_string(variable.getVidType()) + " is none of 1 (constant), 2 (status), 3 (data)");
    }
    vids.insert(variable.getId());
  }
  std::set<std::int64_t> reports;
  for (const auto& report : *model.rptids()) {
    for (const auto vid : report.getAssociatedIDs()) {
      if (!vids.contains(vid)) {
        throw ModelFileError(named("report", report.getId(), report.getName()) + " names VID " + std::to_string(vid) +
                             ", which no variable has");
      }
    }
    reports.insert(report.getId());
  }
  for (const auto& event : *model.ceids()) {
    for (const auto rptid : event.getAssociatedIDs()) {
      if (!reports.contains(rptid)) {
        throw ModelFileError(named("event", event.getId(), event.getName()) + " names report " +
                             std::to_string(rptid) + ", which the model does not hold");
      }
    }
  }
}

std::map<std::string, std::uint8_t> commandsOf(const json& document) {
  std::map<std::string, std::uint8_t> commands;
  const auto found = document.find("remoteCommands");
  if (found == document.end() || found->is_null()) return commands;
  if (!found->is_object()) throw ModelFileError("\"remoteCommands\" must be an object of command names and HCACKs");
  for (const auto& [name, code] : found->items()) {
    // The JSON library stores a parsed negative number as signed and one with a fraction as
    // floating point, so -1 and 0.0 both fail the unsigned test. The range test then makes the
    // narrowing to one byte lossless.
    if (!code.is_number_unsigned() || code.get<std::uint64_t>() > 255) {
      throw ModelFileError("remote command \"" + name + "\": the HCACK must be a number from 0 to 255, not " +
                           code.dump());
    }
    commands.emplace(name, code.get<std::uint8_t>());
  }
  return commands;
}

// Reads an identity text and limits it to 20 bytes. The limit applies to the fallback too, so a
// longer built-in default would make every model without the field fail.
std::string identity(const json& document, const char* field, std::string fallback) {
  std::string value = text(document, field, "the model", std::move(fallback));
  if (value.size() > 20) throw ModelFileError("\"" + std::string(field) + "\" is longer than 20 characters");
  return value;
}

}  // namespace

// A format number the engine does not know is replaced by ASCII. Values are decoded with this
// result, so such a variable takes its given value as text.
std::int32_t effectiveValueType(const gem::GemValueVariable& variable) {
  return secs::formatCodeFromNumber(variable.getValueType()) ? variable.getValueType()
                                                            : secs::formatNumber(secs::FormatCode::Ascii);
}

EquipmentModel readEquipmentModel(std::string_view text) {
  EquipmentModel model;
  try {
    model.host = gem::readGemHostModelJSON(text);
  } catch (const gem::GemModelJsonError& error) {
    throw ModelFileError(error.what());
  }
  json document;
  try {
    document = common::parseJson(text);
  } catch (const std::exception& error) {
    throw ModelFileError(std::string("the extra fields cannot be read: ") + error.what());
  }
  // Every list exists from here on, as the checks and the equipment expect.
  model.host.getVids();
  // These getters are called only for their effect of creating an absent list; the results are
  // dropped.
  model.host.getCeids();
  model.host.getRptids();
  model.host.getAlids();
  model.host.getTrids();
  checkReferences(model.host);
  const auto objects = objectsById(document, "vids");
  // Stands in for a variable without a JSON object of its own, so detailsOf() needs no special
  // case and finds every field absent.
  const json none = json::object();
  for (const auto& variable : *model.host.vids()) {
    const auto object = objects.find(variable.getId());
    model.details.emplace(variable.getId(), detailsOf(variable, object == objects.end() ? none : *object->second));
  }
  // The default already in the model is passed as the fallback, so a file without the field keeps
  // it.
  model.mdln = identity(document, "mdln", model.mdln);
  model.softrev = identity(document, "softrev", model.softrev);
  model.commands = commandsOf(document);
  return model;
}

EquipmentModel loadEquipmentModel(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  // Inserting a stream buffer that yields no characters sets the failure bit, so an empty file is
  // also reported here as unreadable and never reaches the JSON reader.
  if (!in || !(content << in.rdbuf())) throw ModelFileError(file.string() + ": cannot be read");
  try {
    return readEquipmentModel(content.str());
  } catch (const ModelFileError& error) {
    throw ModelFileError(file.string() + ": " + error.what());
  }
}

}  // namespace corvane::equipment
