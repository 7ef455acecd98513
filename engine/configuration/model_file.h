// The GEM host model file of a tool's configuration object, "{tool}Model.json": in
// "{htmlroot.dir}/{kelm.project}/" when the engine property "htmlroot.dir" is set (the project
// folder defaults to "kelm"), else in the working directory ("user.dir"). It holds the model's
// JSON form without indentation; it is written to a temporary file first and renamed into place.
// Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>

#include "engine/gem/gem_host_model.h"

namespace corvane::runtime {

std::filesystem::path modelFilePath(const std::string& tool);

// The JSON text without the white space between its tokens; strings are left as they are.
std::string compactJSON(std::string_view json);

// Throws gem::GemModelJsonError or std::runtime_error with the reason.
void writeModelFile(const std::filesystem::path& file, const gem::GemHostModel& model);
// Throws std::runtime_error when the file cannot be read, gem::GemModelJsonError when it is no model.
gem::GemHostModel readModelFile(const std::filesystem::path& file);

}  // namespace corvane::runtime
