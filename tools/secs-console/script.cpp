#include "tools/secs-console/script.h"

#include "engine/secs/sml/sml_error.h"
#include "tools/secs-console/directive_text.h"

namespace corvane::console {

using secs::sml::SmlError;

Script parseScript(std::string_view text) {
  Script script;
  for (const auto& part : splitDirectives(text)) {
    if (!part.directive) {
      for (auto& message : readMessages(part.chunk)) script.steps.push_back({std::move(message), {}});
      continue;
    }
    const auto& directive = *part.directive;
    if (directive.keyword != "expect") {
      throw SmlError(directive.line, 1,
                     "unknown directive --" + std::string(directive.keyword) + "; a script knows --expect",
                     false);
    }
    if (script.steps.empty()) {
      throw SmlError(directive.line, 1, "expected a message before --expect", false);
    }
    auto& step = script.steps.back();
    if (!step.message.replyBit) {
      throw SmlError(directive.line, 1,
                     "S" + std::to_string(step.message.stream) + "F" + std::to_string(step.message.function) +
                         " has no W: it gets no reply to check",
                     false);
    }
    step.expectations.push_back(
        {parsePattern(directive.argument, directive.line, directive.argumentColumn, false), directive.line});
  }
  if (script.steps.empty()) throw SmlError(1, 1, "expected at least one message in the script", false);
  return script;
}

}  // namespace corvane::console
