// Runs a script on the link: sends each step's message in turn, waits for its reply, checks the
// expectations against it and prints the result of each, then a summary. A step that ends
// without a reply (time-out, S9, abort, not sent) stops the script; an expectation that fails
// is reported and the script goes on. Runs on the program's main thread.
#pragma once

#include "tools/secs-console/console_printer.h"
#include "tools/secs-console/message_sender.h"
#include "tools/secs-console/script.h"

namespace corvane::console {

// True when every transaction ended with a reply and every expectation held.
bool runScript(const Script& script, MessageSender& sender, ConsolePrinter& printer);

}  // namespace corvane::console
