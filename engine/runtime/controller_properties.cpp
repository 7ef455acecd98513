/*
 * Loads the controller settings from the global engine properties and keeps one copy for the
 * process. read() starts from the struct's defaults and overwrites a field when its text can be
 * read; instance() runs it once and returns the same object from then on, so later property
 * changes are not seen there.
 */
#include "engine/runtime/controller_properties.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <string>

#include "engine/embedding/engine_properties.h"

namespace corvane::runtime {

namespace {

// Accepts surrounding blanks but wants the rest to be one decimal int: " 54 " gives 54, while
// "54x", "+54", a blank text and a number too large for int give nothing.
std::optional<int> parseInt(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t\r\n");
  int value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

ControllerProperties ControllerProperties::read() {
  const auto& properties = embedding::EngineProperties::global();
  ControllerProperties result;
  if (const auto text = properties.get("corvane.idtype")) {
    if (const auto value = parseInt(*text)) {
      result.idType = *value;
    } else {
      std::cout << "Format type for \"corvane.idtype\" is not valid.  Using Format 54." << std::endl;
    }
  }
  // An unreadable level or switch ends the reading: it and the later ones keep their defaults.
  for (auto [key, field] : {std::pair{"corvane.debuglevel", &ControllerProperties::debugLevel},
                            std::pair{"corvane.recipemanager", &ControllerProperties::recipeManager}}) {
    const auto text = properties.get(key);
    if (!text) continue;
    const auto value = parseInt(*text);
    if (!value) {
      std::cout << "Invalid value \"" << *text << "\" for \"" << key << "\"" << std::endl;
      // A debug level of "x" thus also leaves the recipe manager, application type and
      // pass-through at 0, 0 and false, whatever their properties say.
      return result;
    }
    result.*field = *value;
  }
  if (const auto text = properties.get("corvane.applicationtype")) {
    if (const auto value = parseInt(*text)) {
      result.applicationType = *value;
    } else {
      std::cout << "Application type \"corvane.applicationtype\" is not valid.  Using Default" << std::endl;
    }
  }
  result.passThrough = properties.getBoolean("corvane.passthrough", false);
  return result;
}

const ControllerProperties& ControllerProperties::instance() {
  static const ControllerProperties properties = read();
  return properties;
}

}  // namespace corvane::runtime
