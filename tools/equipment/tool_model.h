// What corvane-equipment serves: the engine's equipment model, read from a file in the JSON
// form of the GEM host model (the same file a host uses; constants may carry "minimum",
// "maximum", "default" and "units", which a host skips), and what only this program reads from
// further fields a host skips too: each variable's given "value", the equipment's "mdln" and
// "softrev", and "remoteCommands", the HCACK of each command. A malformed or inconsistent file
// (a report naming an unknown VID, an event naming an unknown report, an id given twice, a value
// that does not fit its format) is refused with the reason and the offending item. A plain
// value; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/gem/equipment/equipment_model.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::equipment {

// A model that cannot be served; the text names the reason and the item.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ToolModel {
  gem::equipment::EquipmentModel equipment;
  // By VID; a variable without one is generated from the number of events sent.
  std::map<std::int64_t, secs::SecsFormatPtr> givenValues;
  std::string mdln = "CORVANE-EQ";
  std::string softrev = "1.3.0";
  std::map<std::string, std::uint8_t> commands;  // RCMD -> HCACK
};

// The model in `text`. Throws ModelFileError.
ToolModel readToolModel(std::string_view text);
// The model in the file. Throws ModelFileError, naming the file.
ToolModel loadToolModel(const std::filesystem::path& file);

// The built-in sample tool's model file.
std::string_view sampleToolModel();

}  // namespace corvane::equipment
