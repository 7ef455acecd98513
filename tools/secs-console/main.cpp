// corvane-secs: an HSMS and SECS-I console for the people who commission equipment. It connects
// as host, listens as equipment or opens a serial line, prints every message in SML, sends what
// is typed or scripted and answers from a reply table.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/secs/secs_event_handler.h"
#include "engine/secs/transaction_settings.h"
#include "tools/secs-console/connection_events.h"
#include "tools/secs-console/console_link.h"
#include "tools/secs-console/console_options.h"
#include "tools/secs-console/console_printer.h"
#include "tools/secs-console/input_files.h"
#include "tools/secs-console/interactive_loop.h"
#include "tools/secs-console/library_logging.h"
#include "tools/secs-console/line_input.h"
#include "tools/secs-console/message_sender.h"
#include "tools/secs-console/primary_watch.h"
#include "tools/secs-console/reply_handler.h"
#include "tools/secs-console/script_runner.h"
#include "tools/secs-console/stop_signal.h"
#include "tools/secs-console/wire_printer.h"

namespace {

using namespace corvane;
using namespace corvane::console;

// The exit code of the script run on the link's session: a passive console first waits for a
// host to select.
int runScriptOnLink(const Script& script, const ConsoleOptions& options, const ConsoleLink& link,
                    PrimaryWatch& watch, ConsolePrinter& printer) {
  const auto session = options.passivePort ? link.waitSelected() : link.selectedSession();
  if (!session && options.passivePort) {
    printer.print("stopped before a host selected; nothing sent");
    return kExitTransactionFailed;
  }
  if (!session) {
    printer.print(options.serial ? "the serial line " + *options.serial + " is not open; nothing sent"
                                 : "no selected connection to " + options.active->host + ":" +
                                       std::to_string(options.active->port) + "; nothing sent");
    return kExitBadInput;
  }
  MessageSender sender([session] { return session; }, printer);
  return runScript(script, sender, watch, options.afterLimit, printer) ? kExitSuccess : kExitTransactionFailed;
}

int runConsole(const ConsoleOptions& options) {
  std::optional<Script> script;
  auto replies = std::make_shared<const ReplyTable>();
  ConsolePrinter printer(std::cout);
  try {
    if (options.script) script = loadScript(*options.script);
    if (options.replies) replies = loadReplyTable(*options.replies);
    if (options.log) printer.openLog(*options.log);
  } catch (const std::exception& error) {
    std::cerr << "corvane-secs: " << error.what() << '\n';
    return kExitBadInput;
  }

  if (options.stay) catchStopSignals();
  logLibraryErrorsToStandardError();
  // The timers are the engineer's to choose, to the millisecond; the library's default
  // supervision counts whole seconds.
  secs::TransactionSettings::instance().setTimeoutResolution(std::chrono::milliseconds(1));
  const auto events = std::make_shared<ConnectionEvents>(printer, options.showLinkTests);
  auto& bus = secs::SecsEventHandler::defaultHandler();
  bus.addListener(events);

  const auto watch = std::make_shared<PrimaryWatch>(script ? script->awaitedPrimaries()
                                                            : std::vector<MessagePattern>{});
  int code = kExitSuccess;
  {
    ConsoleLink link(options, std::make_shared<WirePrinter>(printer),
                     std::make_shared<ReplyHandler>(replies, watch, printer), !script || options.stay);
    if (!link.open(printer)) {
      printer.print(options.serial ? "the serial line cannot be opened" : "not listening: the port cannot be opened");
      code = kExitBadInput;
    } else {
      if (script) code = runScriptOnLink(*script, options, link, *watch, printer);
      if (options.stay && code != kExitBadInput) {
        waitForStopSignal();
        printer.print("stopping: signal received");
      } else if (!script) {
        LineInput input;
        MessageSender sender([&link] { return link.selectedSession(); }, printer);
        runInteractive(input, sender, printer);
      }
    }
    // The engineer ended the program: the link's own closing is no news, and the library
    // reports closing a listening socket as a failed accept.
    bus.removeListener(events.get());
    silenceLibraryLogging();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parseCommandLine(argc, argv);
  if (const auto* code = std::get_if<int>(&parsed)) return *code;
  const int code = runConsole(std::get<ConsoleOptions>(parsed));
  // The console's link threads may still be winding down (a link that ended its own connection
  // finishes on its own thread); leaving without static destructors keeps them from meeting
  // destroyed state, and the exit code is what scripts look at.
  std::cout.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}
