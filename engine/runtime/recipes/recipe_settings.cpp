/*
 * Reads the engine properties into one RecipeSettings value. instance() does so on its first call
 * and hands later callers the same object, while read() looks at the properties afresh each time.
 * Missing or blank texts leave the defaults in place, as does a body length that does not parse,
 * which is also reported on standard output.
 */
#include "engine/runtime/recipes/recipe_settings.h"

#include <charconv>
#include <iostream>
#include <optional>

#include "engine/embedding/engine_properties.h"

namespace corvane::runtime::recipes {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Past this check a last non-blank character must exist, so the length below cannot wrap: " rcp
  // " has first 1 and last 3, giving 3 characters.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> nonBlank(const char* key) {
  const auto text = embedding::EngineProperties::global().get(key);
  if (!text) return std::nullopt;
  auto value = trimmed(*text);
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

RecipeSettings RecipeSettings::read() {
  RecipeSettings settings;
  if (const auto dir = nonBlank("corvane.recipemanager.basedir")) {
    settings.baseDirectory = *dir;
    // Any configured directory clears the flag, even one that names the default path.
    settings.dedicatedDirectory = false;
  } else {
    const auto userDir = nonBlank("user.dir");
    settings.baseDirectory = (userDir ? std::filesystem::path(*userDir) : std::filesystem::current_path()) / "recipes";
  }
  if (const auto extension = nonBlank("corvane.recipemanager.extension")) settings.fileExtension = *extension;
  settings.allowDeleteAll =
      embedding::EngineProperties::global().getBoolean("corvane.recipemanager.allowdeleteall", false);
  if (const auto text = nonBlank("corvane.recipemanager.maxbodylength")) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be digits: "16M" stops at the M, "-1" does not parse, and a number
    // beyond 64 bits sets the error. "0" is accepted as a limit of 0.
    if (error == std::errc() && end == text->data() + text->size()) {
      settings.maxBodyLength = value;
    } else {
      std::cout << "Invalid value \"" << *text << "\" for \"corvane.recipemanager.maxbodylength\": using "
                << kDefaultMaxBodyLength << " bytes" << std::endl;
    }
  }
  return settings;
}

const RecipeSettings& RecipeSettings::instance() {
  static const RecipeSettings settings = read();
  return settings;
}

}  // namespace corvane::runtime::recipes
