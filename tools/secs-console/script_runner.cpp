/*
 * Runs a script's steps in order through one Run object, which keeps the totals. A step that
 * returns false ends the script, while an expectation that is not met is only counted and the next
 * step still runs. The watch must hold the script's awaited primaries in script order, since waits
 * are matched to it by count.
 */
#include "tools/secs-console/script_runner.h"

#include <string>

#include "tools/secs-console/stop_signal.h"

namespace corvane::console {
namespace {

// True when the reply fits; prints the result either way.
bool check(const Expectation& expectation, const secs::SecsMsgPtr& reply, ConsolePrinter& printer) {
  bool held = false;
  try {
    // The null test comes first, so a missing reply counts as not met and is never dereferenced.
    held = reply &&
           expectation.pattern.matches(reply->getStream(), reply->getFunction(), reply->getDataFormats());
  } catch (const std::exception&) {
    held = false;  // a reply whose body cannot be read fits no expectation
  }
  printer.print("expect " + expectation.pattern.text +
                (held ? ": met" : ": NOT MET (script line " + std::to_string(expectation.line) + ")"));
  return held;
}

// How often a wait looks whether the program was told to stop.
constexpr std::chrono::milliseconds kStopPoll{20};

class Run {
 public:
  Run(MessageSender& sender, PrimaryWatch& watch, std::chrono::milliseconds awaitLimit, ConsolePrinter& printer)
      : sender_(sender), watch_(watch), awaitLimit_(awaitLimit), printer_(printer) {}

  // False when the script stops here.
  bool operator()(const SendStep& step) {
    const auto outcome = sender_.send(step.message);
    // A failed message is not counted as done and its expectations are not checked. One without W
    // succeeds once sent and counts as done but not as answered.
    if (!outcome.succeeded()) {
      stopped_ = "; stopped at a transaction without reply";
      return false;
    }
    ++done_;
    if (outcome.awaited) ++answered_;
    // The loop goes on after a failure, so every expectation of the message gets its own printed
    // result.
    for (const auto& expectation : step.expectations) {
      if (!check(expectation, outcome.reply, printer_)) ++failedExpectations_;
    }
    return true;
  }

  bool operator()(const AwaitStep& step) {
    // Raised before waiting: the second AwaitStep waits until two patterns are met. If its primary
    // came earlier, waitMet returns true at once.
    ++awaits_;
    const auto deadline = std::chrono::steady_clock::now() + awaitLimit_;
    // Waits in slices of kStopPoll so that a stop request is noticed. The deadline is looked at
    // only after a slice fails, so the wait can run past the limit by about one slice.
    while (!watch_.waitMet(awaits_, kStopPoll)) {
      if (stopRequested()) return stoppedBySignal();
      if (std::chrono::steady_clock::now() >= deadline) return notReceived(step);
    }
    printer_.print("after " + step.pattern.text + ": received");
    return true;
  }

  // stoppedBySignal returns false, so when the sleep is cut short the whole expression is false
  // and the reason is recorded.
  bool operator()(const PauseStep& step) { return sleepUnlessStopped(step.duration) || stoppedBySignal(); }

  // The total counts messages only, not waits or pauses. Success needs both a run to the end and
  // no failed expectation.
  bool summarise(const Script& script) const {
    std::size_t total = 0;
    for (const auto& step : script.steps) total += std::holds_alternative<SendStep>(step) ? 1 : 0;
    printer_.print("script: " + std::to_string(done_) + " of " + std::to_string(total) + " messages done (" +
                   std::to_string(answered_) + " answered), " + std::to_string(failedExpectations_) +
                   " expectations not met" + stopped_);
    return stopped_.empty() && failedExpectations_ == 0;
  }

 private:
  bool notReceived(const AwaitStep& step) {
    printer_.print("after " + step.pattern.text + ": NOT RECEIVED within " + std::to_string(awaitLimit_.count()) +
                   " ms (script line " + std::to_string(step.line) + ")");
    stopped_ = "; stopped waiting for " + step.pattern.text;
    return false;
  }

  bool stoppedBySignal() {
    stopped_ = "; stopped by a signal";
    return false;
  }

  MessageSender& sender_;
  PrimaryWatch& watch_;
  std::chrono::milliseconds awaitLimit_;
  ConsolePrinter& printer_;
  std::size_t done_ = 0;
  std::size_t answered_ = 0;
  std::size_t failedExpectations_ = 0;
  std::size_t awaits_ = 0;
  // Empty while the script may go on; otherwise the reason, worded to be appended to the summary
  // line.
  std::string stopped_;
};

}  // namespace

bool runScript(const Script& script, MessageSender& sender, PrimaryWatch& watch,
               std::chrono::milliseconds awaitLimit, ConsolePrinter& printer) {
  Run run(sender, watch, awaitLimit, printer);
  for (const auto& step : script.steps) {
    // `run` is passed as an lvalue, so the counters carry over from step to step.
    if (!std::visit(run, step)) break;
  }
  return run.summarise(script);
}

}  // namespace corvane::console
