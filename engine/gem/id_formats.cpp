/*
 * Turns format numbers into SECS items and reads such numbers from property text. Property text
 * goes through decimalInt and then a fixed set of id formats. The throwing parser sits beneath a
 * variant that logs the failure and returns nothing.
 */
#include "engine/gem/id_formats.h"

#include <charconv>
#include <memory>
#include <stdexcept>
#include <string>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/secs/secs_format.h"

namespace corvane::gem {
namespace {

const log4cxx::LoggerPtr& logger() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kGemController));
  return instance;
}

// The decimal integer rule of the engine's number parser: an optional sign, digits, in range.
std::optional<std::int32_t> decimalInt(std::string_view text) {
  // std::from_chars takes a leading minus but no plus, so the plus is stripped here. A second sign
  // is refused, otherwise "+-5" would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit, so "30x" yields 30 with `end` short of
  // the text's end and is refused. A number beyond 32 bits, such as "3000000000", sets `error`.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

secs::SecsFormatPtr idItem(std::int32_t formatNumber, std::int64_t id) {
  switch (formatNumber) {
    case 30: return std::make_shared<secs::SecsFormat30>(id);
    case 31: return std::make_shared<secs::SecsFormat31>(id);
    case 32: return std::make_shared<secs::SecsFormat32>(id);
    case 34: return std::make_shared<secs::SecsFormat34>(id);
    case 50: return std::make_shared<secs::SecsFormat50>(id);
    case 51: return std::make_shared<secs::SecsFormat51>(id);
    case 52: return std::make_shared<secs::SecsFormat52>(id);
    default: return std::make_shared<secs::SecsFormat54>(id);
  }
}

secs::SecsFormatPtr emptyValueItem(std::int32_t valueType) {
  return secs::createZeroLengthItem(
      secs::formatCodeFromNumber(valueType).value_or(secs::FormatCode::Ascii));
}

std::int32_t parseIdFormatNumber(std::string_view text) {
  const auto number = decimalInt(text);
  if (!number) throw std::invalid_argument("For input string: \"" + std::string(text) + "\"");
  // "20" is a valid integer but fails here. Accepted, it would make idItem fall through to its U4
  // default.
  switch (*number) {
    case 30: case 31: case 32: case 34: case 50: case 51: case 52: case 54: return *number;
    default: throw std::invalid_argument("Format must be a 3x or 5x");
  }
}

std::optional<std::int32_t> readIdFormatProperty(std::string_view kind, std::string_view text) {
  try {
    return parseIdFormatNumber(text);
  } catch (const std::invalid_argument& failure) {
    LOG4CXX_ERROR(logger(), "Invalid type \"" << std::string(text) << "\" for " << std::string(kind)
                                              << " secs format. " << failure.what());
    return std::nullopt;
  }
}

}  // namespace corvane::gem
