#include "engine/runtime/recipes/recipe_name.h"

#include <array>

#include "engine/common/ascii_case.h"

namespace corvane::runtime::recipes {
namespace {

constexpr std::string_view kForbidden = "/\\:*?\"<>|";
constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kNumberedDevices{"COM", "LPT"};

// Systems that know device names take them before any extension: "nul.rcp" is the device too.
bool isDeviceName(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  for (const auto device : kDevices) {
    if (common::equalsIgnoreCase(stem, device)) return true;
  }
  if (stem.size() != 4 || stem[3] < '0' || stem[3] > '9') return false;
  for (const auto device : kNumberedDevices) {
    if (common::equalsIgnoreCase(stem.substr(0, 3), device)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> whyNotARecipeName(std::string_view ppid) {
  if (ppid.empty()) return "is empty";
  if (ppid.size() > kMaxRecipeNameLength) {
    return "is " + std::to_string(ppid.size()) + " bytes long, more than " + std::to_string(kMaxRecipeNameLength);
  }
  for (const char c : ppid) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return "holds a byte that is not printable ASCII";
    if (kForbidden.find(c) != std::string_view::npos) return std::string("holds the character '") + c + "'";
  }
  if (ppid.find("..") != std::string_view::npos) return "holds \"..\"";
  // Hidden files are not programs, and an upload's temporary file is one.
  if (ppid.front() == '.') return "starts with a point";
  // Some systems drop a trailing point or blank, so the name would open another file.
  if (ppid.back() == '.' || ppid.back() == ' ') return "ends in a point or a blank";
  if (isDeviceName(ppid)) return "is a device name";
  return std::nullopt;
}

}  // namespace corvane::runtime::recipes
