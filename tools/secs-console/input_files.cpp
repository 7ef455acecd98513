/*
 * Reads a whole file into memory, hands it to the script or reply table parser, and puts the file
 * name in front of any SML error.
 */
#include "tools/secs-console/input_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/secs/sml/sml_error.h"

namespace corvane::console {
namespace {

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text is local and dies on return, so what `parse` returns must not hold views into it.
// Exceptions other than SmlError pass through without the file name added.
template <class Parse>
auto parseFile(const std::filesystem::path& file, Parse parse) {
  const std::string text = readText(file);
  try {
    return parse(text);
  } catch (const secs::sml::SmlError& error) {
    throw std::runtime_error(file.string() + ": " + error.what());
  }
}

}  // namespace

Script loadScript(const std::filesystem::path& file) {
  return parseFile(file, [](const std::string& text) { return parseScript(text); });
}

std::shared_ptr<const ReplyTable> loadReplyTable(const std::filesystem::path& file) {
  return std::make_shared<const ReplyTable>(
      parseFile(file, [](const std::string& text) { return parseReplyTable(text); }));
}

}  // namespace corvane::console
