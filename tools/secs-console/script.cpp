/*
 * Turns a script's text into steps in file order. Each message becomes a SendStep, --after and
 * --pause add steps of their own, and --expect adds none but joins the step before it. An error
 * throws out of parseScript, so a partly read script is never returned.
 */
#include "tools/secs-console/script.h"

#include "engine/secs/sml/sml_error.h"
#include "tools/secs-console/console_options.h"
#include "tools/secs-console/directive_text.h"

namespace corvane::console {
namespace {

using secs::sml::SmlError;

void addExpectation(Script& script, const Directive& directive) {
  // Only the last step is looked at, so --expect after a --pause fails even when a message stands
  // further up. Several --expect lines in a row all join the same message.
  auto* step = script.steps.empty() ? nullptr : std::get_if<SendStep>(&script.steps.back());
  if (!step) throw SmlError(directive.line, 1, "expected a message before --expect", false);
  if (!step->message.replyBit) {
    throw SmlError(directive.line, 1,
                   "S" + std::to_string(step->message.stream) + "F" + std::to_string(step->message.function) +
                       " has no W: it gets no reply to check",
                   false);
  }
  // The header is optional here: "<B 0x00>" alone checks just the body.
  step->expectations.push_back(
      {parsePattern(directive.argument, directive.line, directive.argumentColumn, false), directive.line});
}

AwaitStep awaitStep(const Directive& directive) {
  // The header is required, which is what allows it to be dereferenced below.
  auto pattern = parsePattern(directive.argument, directive.line, directive.argumentColumn, true);
  if (pattern.header->function % 2 == 0) {
    throw SmlError(directive.line, pattern.column,
                   "expected a primary (odd function) to wait for, found " + to_string(*pattern.header), false);
  }
  return {std::move(pattern), directive.line};
}

// The column moves on with each leading blank removed, so an error points at the duration itself:
// two blanks from column 8 give column 10. Trailing blanks do not affect it.
PauseStep pauseStep(const Directive& directive) {
  std::string_view text = directive.argument;
  std::size_t column = directive.argumentColumn;
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
    ++column;
  }
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  const auto duration = parseDuration(text);
  if (!duration) {
    throw SmlError(directive.line, column, "expected a duration such as 1.5 or 200ms after --pause", false);
  }
  return {*duration};
}

}  // namespace

// One pattern per AwaitStep and in the same order, because the runner asks the watch for the
// number of waits reached so far, not for a particular pattern.
std::vector<MessagePattern> Script::awaitedPrimaries() const {
  std::vector<MessagePattern> patterns;
  for (const auto& step : steps) {
    if (const auto* await = std::get_if<AwaitStep>(&step)) patterns.push_back(await->pattern);
  }
  return patterns;
}

Script parseScript(std::string_view text) {
  Script script;
  bool anyMessage = false;
  for (const auto& part : splitDirectives(text)) {
    if (!part.directive) {
      for (auto& message : readMessages(part.chunk)) {
        script.steps.emplace_back(SendStep{std::move(message), {}});
        anyMessage = true;
      }
      continue;
    }
    const auto& directive = *part.directive;
    if (directive.keyword == "expect") {
      addExpectation(script, directive);
    } else if (directive.keyword == "after") {
      script.steps.emplace_back(awaitStep(directive));
    } else if (directive.keyword == "pause") {
      script.steps.emplace_back(pauseStep(directive));
    } else {
      throw SmlError(directive.line, 1,
                     "unknown directive --" + std::string(directive.keyword) +
                         "; a script knows --expect, --after and --pause",
                     false);
    }
  }
  // Waits and pauses alone do not make a script. No single line is to blame, so the error is
  // placed at the start.
  if (!anyMessage) throw SmlError(1, 1, "expected at least one message in the script", false);
  return script;
}

}  // namespace corvane::console
