#include "tools/secs-console/script_runner.h"

#include <string>

namespace corvane::console {
namespace {

// True when the reply fits; prints the result either way.
bool check(const Expectation& expectation, const secs::SecsMsgPtr& reply, ConsolePrinter& printer) {
  bool held = false;
  try {
    held = reply &&
           expectation.pattern.matches(reply->getStream(), reply->getFunction(), reply->getDataFormats());
  } catch (const std::exception&) {
    held = false;  // a reply whose body cannot be read fits no expectation
  }
  printer.print("expect " + expectation.pattern.text +
                (held ? ": met" : ": NOT MET (script line " + std::to_string(expectation.line) + ")"));
  return held;
}

}  // namespace

bool runScript(const Script& script, MessageSender& sender, ConsolePrinter& printer) {
  std::size_t answered = 0;
  std::size_t failedExpectations = 0;
  std::size_t done = 0;
  for (const auto& step : script.steps) {
    const auto outcome = sender.send(step.message);
    if (!outcome.succeeded()) break;
    ++done;
    if (outcome.awaited) ++answered;
    for (const auto& expectation : step.expectations) {
      if (!check(expectation, outcome.reply, printer)) ++failedExpectations;
    }
  }
  const bool complete = done == script.steps.size();
  printer.print("script: " + std::to_string(done) + " of " + std::to_string(script.steps.size()) +
                " messages done (" + std::to_string(answered) + " answered), " +
                std::to_string(failedExpectations) + " expectations not met" +
                (complete ? "" : "; stopped at a transaction without reply"));
  return complete && failedExpectations == 0;
}

}  // namespace corvane::console
