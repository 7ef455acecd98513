#include "engine/configuration/model_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/embedding/engine_properties.h"
#include "engine/gem/gem_model_json.h"
#include "engine/configuration/atomic_file.h"

namespace corvane::runtime {
namespace {

namespace fs = std::filesystem;

// Far above any model a tool has.
constexpr std::uintmax_t kMaxModelBytes = 64u << 20;

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

fs::path modelFilePath(const std::string& tool) {
  const auto& properties = embedding::EngineProperties::global();
  const auto htmlRoot = properties.get("htmlroot.dir");
  const std::string name = tool + "Model.json";
  if (htmlRoot && !isBlank(*htmlRoot)) {
    return fs::path(*htmlRoot) / properties.get("kelm.project").value_or("kelm") / name;
  }
  const auto userDir = properties.get("user.dir");
  return (userDir && !isBlank(*userDir) ? fs::path(*userDir) : fs::current_path()) / name;
}

std::string compactJSON(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool inString = false;
  bool escaped = false;
  for (const char c : json) {
    if (inString) {
      out += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '"') inString = true;
    out += c;
  }
  return out;
}

void writeModelFile(const fs::path& file, const gem::GemHostModel& model) {
  replaceFile(file, compactJSON(gem::writeGemHostModelJSON(model)));
}

gem::GemHostModel readModelFile(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) throw std::runtime_error("cannot read " + file.string() + ": " + error.message());
  if (size > kMaxModelBytes) throw std::runtime_error("cannot read " + file.string() + ": the file is far too large");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return gem::readGemHostModelJSON(content.str());
}

}  // namespace corvane::runtime
