// What corvane-equipment serves: a GEM host model (the same JSON file a host uses, read by the
// engine's model reader) and what the equipment needs beyond it, read from fields a host skips:
// each variable's given value and units, each constant's limits and default, the equipment's
// MDLN and SOFTREV and its table of remote-command answers. Reading checks the whole model for
// what would make the equipment answer nonsense (a report naming an unknown VID, an event naming
// an unknown report, a value that does not fit its format, limits that exclude their default)
// and refuses it with the reason and the offending item. A plain value; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/gem/gem_host_model.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::equipment {

// A model that cannot be served; the text names the reason and the item.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The vidType of each variable kind.
inline constexpr std::int32_t kConstant = 1;
inline constexpr std::int32_t kStatusVariable = 2;
inline constexpr std::int32_t kDataVariable = 3;

struct VariableDetails {
  secs::SecsFormatPtr value;  // null: generated from the number of events sent
  std::string units;
  // Constants only: the bounds a new value (S2F15) must keep, and the value at start and in S2F30.
  std::optional<double> minimum;
  std::optional<double> maximum;
  secs::SecsFormatPtr defaultValue;
};

struct EquipmentModel {
  gem::GemHostModel host;
  std::map<std::int64_t, VariableDetails> details;  // by VID, for every variable
  std::string mdln = "CORVANE-EQ";
  std::string softrev = "1.3.0";
  std::map<std::string, std::uint8_t> commands;  // RCMD -> HCACK

  const VariableDetails& detailsOf(std::int64_t vid) const { return details.at(vid); }
};

// The model in `text`. Throws ModelFileError.
EquipmentModel readEquipmentModel(std::string_view text);
// The model in the file. Throws ModelFileError, naming the file.
EquipmentModel loadEquipmentModel(const std::filesystem::path& file);

// The built-in sample tool's model file.
std::string_view sampleToolModel();

// The variable's value format number, ASCII for the placeholders that name none.
std::int32_t effectiveValueType(const gem::GemValueVariable& variable);

}  // namespace corvane::equipment
