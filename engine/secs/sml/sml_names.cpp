/*
 * Translates SML format names to item formats and back by searching one constant table. Both name
 * lookups and keyword comparisons rest on sameName, which folds ASCII case only.
 */
#include "engine/secs/sml/sml_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::secs::sml::detail {
namespace {

using Entry = std::pair<std::string_view, FormatCode>;

// A format added here needs the array size raised and its name added to the literal in
// formatTagList, which is not built from this table.
constexpr std::array<Entry, 16> kTags{{
    {"L", FormatCode::List},
    {"B", FormatCode::Binary},
    {"BOOLEAN", FormatCode::Boolean},
    {"A", FormatCode::Ascii},
    {"J", FormatCode::Jis8},
    {"W", FormatCode::TwoByteText},
    {"I1", FormatCode::I1},
    {"I2", FormatCode::I2},
    {"I4", FormatCode::I4},
    {"I8", FormatCode::I8},
    {"U1", FormatCode::U1},
    {"U2", FormatCode::U2},
    {"U4", FormatCode::U4},
    {"U8", FormatCode::U8},
    {"F4", FormatCode::F4},
    {"F8", FormatCode::F8},
}};

char upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// A code outside the table gives "?", which formatFromTag does not accept back.
std::string_view formatTag(FormatCode code) noexcept {
  const auto* entry = std::ranges::find(kTags, code, &Entry::second);
  return entry == kTags.end() ? std::string_view("?") : entry->first;
}

std::optional<FormatCode> formatFromTag(std::string_view tag) noexcept {
  for (const auto& [name, code] : kTags) {
    if (sameName(name, tag)) {
      return code;
    }
  }
  return std::nullopt;
}

std::string_view formatTagList() noexcept {
  return "L, B, BOOLEAN, A, J, W, I1, I2, I4, I8, U1, U2, U4, U8, F4, F8";
}

bool sameName(std::string_view a, std::string_view b) noexcept {
  // Lengths must match too, so "i1" equals "I1" but "I" does not.
  return std::ranges::equal(a, b, [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace corvane::secs::sml::detail
