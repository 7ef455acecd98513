/*
 * Folds A to Z byte by byte during the comparison, so no copy is made and the locale plays no
 * part.
 */
#include "engine/common/ascii_case.h"

#include <algorithm>

namespace corvane::common {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a longer suffix.
  return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace corvane::common
