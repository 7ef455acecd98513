// A script file: SML messages sent in turn, each with W waiting for its reply, and "--expect"
// lines after a message that its reply must fit (stream and function, and an item the body must
// equal or hold):
//
//   S1F3 W <L [1] <U4 1>> .
//   --expect S1F4 <U4 42>
//
// Parsed whole before anything is sent, so a malformed script sends nothing. Plain value.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/secs/sml/sml_message.h"
#include "tools/secs-console/message_pattern.h"

namespace corvane::console {

struct Expectation {
  MessagePattern pattern;
  std::size_t line = 0;
};

struct ScriptStep {
  secs::sml::SmlMessage message;
  std::vector<Expectation> expectations;
};

struct Script {
  std::vector<ScriptStep> steps;
};

// Throws SmlError naming line and column: malformed SML, an unknown directive, "--expect" before
// any message or after one without W, or a script without messages.
Script parseScript(std::string_view text);

}  // namespace corvane::console
