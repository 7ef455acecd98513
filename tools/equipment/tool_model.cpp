/*
 * Builds a ToolModel from one JSON text in two passes: the engine's reader takes the equipment
 * model, then the text is parsed again for the fields this program adds. The order matters,
 * because given values are looked up among the variables of the first pass and the id conversion
 * relies on ids which that pass has accepted. What the helpers refuse is thrown as ModelFileError,
 * and loading from a file puts the path in front of the reason.
 */
#include "tools/equipment/tool_model.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/common/json_reading.h"

namespace corvane::equipment {
namespace {

using nlohmann::json;

std::string named(const gem::equipment::EquipmentVariable& variable) {
  return "variable " + std::to_string(variable.id) + " (\"" + variable.name + "\")";
}

// Numbers and booleans are converted through their JSON text, so 21.5 and "21.5" reach the
// engine's conversion as the same characters. A failed conversion is thrown again with the
// variable and its format, which the inner error need not name.
secs::SecsFormatPtr givenValue(const json& value, const gem::equipment::EquipmentVariable& variable) {
  if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
    throw ModelFileError(named(variable) + ": \"value\" must be a number, a text or a boolean, not " + value.dump());
  }
  if (variable.valueType == secs::formatNumber(secs::FormatCode::List)) {
    throw ModelFileError(named(variable) + ": a list variable takes no \"value\"");
  }
  try {
    return gem::equipment::valueOfText(value.is_string() ? value.get<std::string>() : value.dump(), variable.valueType);
  } catch (const std::exception& error) {
    throw ModelFileError(named(variable) + ": \"value\" " + value.dump() + " does not fit format " +
                         std::to_string(variable.valueType) + ": " + error.what());
  }
}

// The engine's reader has taken the entry, so its id is a whole number, perhaps written as a
// text or with a fraction of 0.
std::int64_t idOf(const json& entry) {
  // 1001, "1001" and 1001.0 all give 1001; a missing or null id gives -1.
  const auto id = entry.find("id");
  if (id == entry.end() || id->is_null()) return -1;
  if (id->is_string()) return std::stoll(id->get<std::string>());
  if (id->is_number_integer()) return id->get<std::int64_t>();
  return static_cast<std::int64_t>(id->get<double>());
}

// The document's variables in order, which is the order of the host model's list.
void readGivenValues(const json& document, ToolModel& model) {
  const auto vids = document.find("vids");
  if (vids == document.end() || !vids->is_array()) return;
  for (const json& entry : *vids) {
    const auto value = entry.find("value");
    // A null value counts as none given, so the variable gets no entry in the map.
    if (value == entry.end() || value->is_null()) continue;
    const auto variable = model.equipment.variable(idOf(entry));
    if (!variable) continue;
    model.givenValues[variable->id] = givenValue(*value, *variable);
  }
}

std::map<std::string, std::uint8_t> commandsOf(const json& document) {
  std::map<std::string, std::uint8_t> commands;
  const auto found = document.find("remoteCommands");
  if (found == document.end() || found->is_null()) return commands;
  if (!found->is_object()) throw ModelFileError("\"remoteCommands\" must be an object of command names and HCACKs");
  for (const auto& [name, code] : found->items()) {
    // The parser stores whole numbers without a sign as unsigned, so -1, 4.0 and "4" are refused
    // here. The range is tested at 64 bits, before narrowing: 256 cut to eight bits would become
    // 0.
    if (!code.is_number_unsigned() || code.get<std::uint64_t>() > 255) {
      throw ModelFileError("remote command \"" + name + "\": the HCACK must be a number from 0 to 255, not " +
                           code.dump());
    }
    commands.emplace(name, code.get<std::uint8_t>());
  }
  return commands;
}

// Absent and null both give the fallback. The length is counted in bytes, and exactly 20 still
// passes.
std::string identity(const json& document, const char* field, std::string fallback) {
  const auto found = document.find(field);
  if (found == document.end() || found->is_null()) return fallback;
  if (!found->is_string()) throw ModelFileError("\"" + std::string(field) + "\" must be a text, not " + found->dump());
  if (found->get<std::string>().size() > 20) {
    throw ModelFileError("\"" + std::string(field) + "\" is longer than 20 characters");
  }
  return found->get<std::string>();
}

}  // namespace

ToolModel readToolModel(std::string_view text) {
  ToolModel model;
  try {
    model.equipment = gem::equipment::readEquipmentModelJSON(text);
  } catch (const std::exception& error) {
    throw ModelFileError(error.what());
  }
  const json document = common::parseJson(text);
  if (!document.is_object()) throw ModelFileError("the model is no JSON object");
  readGivenValues(document, model);
  // The struct's own default goes in as the fallback, so a model file without the field keeps it.
  model.mdln = identity(document, "mdln", model.mdln);
  model.softrev = identity(document, "softrev", model.softrev);
  model.commands = commandsOf(document);
  return model;
}

ToolModel loadToolModel(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  // Streaming an empty file inserts nothing and sets the fail bit, so an empty file is reported as
  // unreadable too.
  if (!in || !(content << in.rdbuf())) throw ModelFileError(file.string() + ": cannot be read");
  try {
    return readToolModel(content.str());
  } catch (const ModelFileError& error) {
    throw ModelFileError(file.string() + ": " + error.what());
  }
}

}  // namespace corvane::equipment
