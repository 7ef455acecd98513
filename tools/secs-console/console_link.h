// The console's end of the link: an HSMS active front (host) or passive front (equipment), or a
// SECS-I line (host or equipment), set up from the options with the timers, the link test, the
// wire printer and the reply handler, opened at start and destroyed with the link. An
// interactive HSMS host keeps reconnecting every T5; a script gets one attempt. Owned by the
// program's main thread; the session it hands out may be used from any thread.
#pragma once

#include <memory>

#include "engine/secs/secs_link.h"
#include "engine/secs/session.h"
#include "tools/secs-console/console_options.h"
#include "tools/secs-console/console_printer.h"

namespace corvane::console {

class ConsoleLink {
 public:
  ConsoleLink(const ConsoleOptions& options, secs::LoggerPtr wire, secs::MessageHandlerPtr handler,
              bool keepReconnecting);
  ~ConsoleLink();
  ConsoleLink(const ConsoleLink&) = delete;
  ConsoleLink& operator=(const ConsoleLink&) = delete;

  // Connects, starts listening and prints the port, or opens the serial line; false when a
  // passive link cannot listen or the serial line cannot be opened.
  bool open(ConsolePrinter& printer);

  // The session when it can carry messages (selected, on HSMS), else null.
  std::shared_ptr<secs::Session> selectedSession() const;
  // Waits until a host has connected and selected, or until the program is told to stop (then
  // null); used by a passive script.
  std::shared_ptr<secs::Session> waitSelected() const;

 private:
  std::shared_ptr<secs::SecsLink> front_;
  bool passive_ = false;
  bool serial_ = false;
};

}  // namespace corvane::console
