// The connection's state changes as console lines: connected, accepted, selected, deselected,
// separated, closing and closed, refused connections, the HSMS time-outs T6, T7 and T8 and
// port errors, taken from the SECS event bus. Link tests and other chatter are not shown.
// Subscribed to the process-wide bus by the program; called on the posting threads.
#pragma once

#include <optional>
#include <string>

#include "engine/secs/secs_event_handler.h"
#include "tools/secs-console/console_printer.h"

namespace corvane::console {

// "connection: selected (Select.rsp accepted)"; absent for an event that changes no state.
std::optional<std::string> stateChangeText(const secs::SecsEvent& event);

class ConnectionEvents final : public secs::SecsEventListener {
 public:
  explicit ConnectionEvents(ConsolePrinter& printer) : printer_(printer) {}

  void secsEvent(const secs::SecsEvent& event) override {
    if (const auto text = stateChangeText(event)) printer_.print(*text);
  }

 private:
  ConsolePrinter& printer_;
};

}  // namespace corvane::console
