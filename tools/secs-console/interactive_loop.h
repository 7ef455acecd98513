// The interactive console: reads SML messages typed (or piped) in, several lines each until the
// full stop, and sends each complete message, printing how its transaction ended. A malformed
// text gets an error naming line, column and what was expected, is dropped whole, and the loop
// carries on: nothing malformed is ever sent. "quit" or the end of the input ends the loop.
// Runs on the program's main thread.
#pragma once

#include <string>
#include <string_view>

#include "engine/secs/sml/sml_error.h"
#include "tools/secs-console/console_printer.h"
#include "tools/secs-console/line_input.h"
#include "tools/secs-console/message_sender.h"

namespace corvane::console {

// "line 2, column 7: expected ...", then the line and a caret under the column.
std::string smlErrorText(const secs::sml::SmlError& error, std::string_view text);

void runInteractive(LineInput& input, MessageSender& sender, ConsolePrinter& printer);

}  // namespace corvane::console
