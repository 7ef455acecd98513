// Runs a script on the link: sends each message in turn, waits for its reply, checks the
// expectations against it and prints the result of each; waits for the peer's primaries and
// pauses where the script says; then prints a summary. A message that ends without a reply
// (time-out, S9, abort, not sent) or a primary that does not come in time stops the script; an
// expectation that fails is reported and the script goes on. Runs on the program's main thread.
#pragma once

#include <chrono>

#include "tools/secs-console/console_printer.h"
#include "tools/secs-console/message_sender.h"
#include "tools/secs-console/primary_watch.h"
#include "tools/secs-console/script.h"

namespace corvane::console {

// `watch` was made from `script.awaitedPrimaries()` and reports the peer's primaries;
// `awaitLimit` bounds each "--after" wait.
// True when every transaction ended with a reply, every awaited primary came and every
// expectation held.
bool runScript(const Script& script, MessageSender& sender, PrimaryWatch& watch,
               std::chrono::milliseconds awaitLimit, ConsolePrinter& printer);

}  // namespace corvane::console
