// A script file: the steps a console runs in turn. A message in SML is sent, and when it
// carries W its reply is awaited and checked against the "--expect" lines that follow it
// (stream and function, and an item the body must equal or hold). "--after" waits until the
// peer has sent a primary that fits its pattern, so that an equipment can answer the host's
// start-up before it reports; "--pause" waits a while:
//
//   --after S2F37 <BOOLEAN TRUE>
//   --pause 200ms
//   S6F11 W <L [3] <U4 1> <U4 7501> <L [0]>> .
//   --expect S6F12 <B 0x00>
//
// Parsed whole before anything is sent, so a malformed script sends nothing. Plain value.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/secs/sml/sml_message.h"
#include "tools/secs-console/message_pattern.h"

namespace corvane::console {

struct Expectation {
  MessagePattern pattern;
  std::size_t line = 0;
};

struct SendStep {
  secs::sml::SmlMessage message;
  std::vector<Expectation> expectations;
};

// Waits for a primary from the peer; each received primary ends at most one such wait, the
// first of the script that it has not ended yet, even when it arrives before the script gets
// there.
struct AwaitStep {
  MessagePattern pattern;
  std::size_t line = 0;
};

struct PauseStep {
  std::chrono::milliseconds duration{0};
};

using ScriptStep = std::variant<SendStep, AwaitStep, PauseStep>;

struct Script {
  std::vector<ScriptStep> steps;

  // The patterns of the "--after" steps in script order.
  std::vector<MessagePattern> awaitedPrimaries() const;
};

// Throws SmlError naming line and column: malformed SML, an unknown directive, "--expect" that
// does not follow a message with W, "--after" without a primary to wait for, "--pause" without
// a duration, or a script without messages.
Script parseScript(std::string_view text);

}  // namespace corvane::console
