// The console's end of the HSMS link: an active front (host) or a passive front (equipment) set
// up from the options with the timers, the link test, the wire printer and the reply handler,
// opened at start and destroyed with the link. An interactive host keeps reconnecting every T5;
// a script gets one attempt. Owned by the program's main thread; the session it hands out may
// be used from any thread.
#pragma once

#include <memory>

#include "engine/secs/hsms/hsms_front.h"
#include "engine/secs/hsms/hsms_session.h"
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

  // Connects, or starts listening and prints the port; false when a passive link cannot listen.
  bool open(ConsolePrinter& printer);

  // The session when it is selected, else null.
  std::shared_ptr<secs::hsms::HsmsSession> selectedSession() const;
  // Waits until a host has connected and selected, or until the program is told to stop (then
  // null); used by a passive script.
  std::shared_ptr<secs::hsms::HsmsSession> waitSelected() const;

 private:
  std::shared_ptr<secs::hsms::HsmsFront> front_;
  bool passive_ = false;
};

}  // namespace corvane::console
