/*
 * Derives a port's topic by text rewriting alone. Path, component and port are joined and
 * lower-cased, at most one compatibility rule rewrites the result, and the dots that remain become
 * slashes. That order matters: the rules are spelled in lower case and look for dots, so they
 * would match nothing in mixed-case or already slashed text.
 */
#include "engine/bridge/item_id.h"

#include <algorithm>
#include <array>

#include "engine/common/ascii_case.h"
#include "engine/common/topic_text.h"
#include "engine/embedding/engine_properties.h"

namespace corvane::bridge {
namespace {

// The rules were written as regular expressions; each is a first path level of word and blank
// characters, "/", a fixed start, any middle and a fixed end, so a split at the first "/" and two
// comparisons decide them.
struct Rule {
  std::string_view start;
  std::string_view end;
  std::string_view newStart;
  std::string_view newEnd;
};

// The first match wins, so the special event rules stand before the general ones: a text that ends
// in "setceid.enabled" could end in ".enabled" as well, and would otherwise land under "/ceids/".
constexpr std::array kRules{
    Rule{"alid.", ".enabled", "/alids/", "/enable"},
    Rule{"alid.", ".trigger", "/alids/", "/set"},
    Rule{"alid.", ".alcd", "/alids/", "/alcd"},
    Rule{"alid.", ".last_trigger", "/alids/", "/last_trigger"},
    Rule{"ceid.", "setceid.trigger", "/alids/", "/setceid/trigger"},
    Rule{"ceid.", "setceid.enabled", "/alids/", "/setceid/enabled"},
    Rule{"ceid.", "clearceid.trigger", "/alids/", "/clearceid/trigger"},
    Rule{"ceid.", "clearceid.enabled", "/alids/", "/clearceid/enabled"},
    Rule{"ceid.", ".enabled", "/ceids/", "/enabled"},
    Rule{"ceid.", ".trigger", "/ceids/", "/trigger"},
};

bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\x0B' || c == '\f' || c == '\r'; }
bool isLevelChar(char c) { return isWord(c) || isBlank(c); }
bool isVariableLevelChar(char c) { return isLevelChar(c) || c == '-'; }
bool isVariableNameChar(char c) { return isLevelChar(c) || c == '/' || c == '.'; }

// A middle part may hold anything but a line end (as "." in the former expressions).
bool hasLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

template <class Accept>
bool all(std::string_view text, Accept accept) {
  return std::all_of(text.begin(), text.end(), accept);
}

// Works on the whole text, the level included: level "gem host" with name "a b" gives
// "gem.host/vids/a.b". For underscores only the presence of the property counts, not its value.
std::string variableForm(std::string_view level, std::string_view name) {
  std::string out = std::string(level) + "/vids/" + std::string(name);
  std::replace_if(out.begin(), out.end(), isBlank, '.');
  if (embedding::EngineProperties::global().get("ORVOOPC.UnderscoreCreatePaths")) {
    std::replace(out.begin(), out.end(), '_', '.');
  }
  return out;
}

}  // namespace

std::string applyCompatibilityRules(std::string_view itemText) {
  const size_t slash = itemText.find('/');
  if (slash == std::string_view::npos) return std::string(itemText);
  const std::string_view level = itemText.substr(0, slash);
  const std::string_view rest = itemText.substr(slash + 1);
  if (all(level, isLevelChar)) {
    for (const Rule& rule : kRules) {
      // Keeps start and end from overlapping. In "ceid.trigger" the start "ceid." and the end
      // ".trigger" share one dot: 12 characters against 5 + 8 = 13, so the rule is passed over.
      // Without the size test the length of the middle would wrap around.
      if (rest.size() < rule.start.size() + rule.end.size() || !rest.starts_with(rule.start) ||
          !rest.ends_with(rule.end)) {
        continue;
      }
      const std::string_view middle =
          rest.substr(rule.start.size(), rest.size() - rule.start.size() - rule.end.size());
      if (hasLineEnd(middle)) continue;
      // For example "gemhost/alid.door.trigger" has the middle "door" and becomes
      // "gemhost/alids/door/set".
      return std::string(level) + std::string(rule.newStart) + std::string(middle) + std::string(rule.newEnd);
    }
  }
  // The level may hold "-" here, unlike in the rules above. The 4 is the length of "vid." or
  // "vid/".
  if (all(level, isVariableLevelChar) && rest.size() >= 4 && (rest.starts_with("vid.") || rest.starts_with("vid/")) &&
      all(rest.substr(4), isVariableNameChar)) {
    return variableForm(level, rest.substr(4));
  }
  return std::string(itemText);
}

std::string checkForCompatibilityChanges(std::string_view path, std::string_view componentName,
                                         std::string_view port, std::size_t inPortCount) {
  std::string text = std::string(path) + std::string(componentName);
  // The component's own value has no port in its topic: "GEMHost/" and "VID.Clock" with one
  // in-port give "gemhost/vids/clock", with two "gemhost/vids/clock/value".
  if (common::equalsIgnoreCase(port, "primaryoutport") || common::equalsIgnoreCase(port, "valueinput")) {
    if (inPortCount > 1) text += ".value";
  } else {
    text += "." + std::string(port);
  }
  std::string id = applyCompatibilityRules(common::javaLowerCase(text));
  std::replace(id.begin(), id.end(), '.', '/');
  return id;
}

}  // namespace corvane::bridge
