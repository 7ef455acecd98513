// The connection's state changes as console lines: connected, accepted, selected, deselected,
// separated, closing and closed, refused connections, the HSMS time-outs T6, T7 and T8 and
// port errors, taken from the SECS event bus. Link tests are shown only when asked for; other
// chatter never. Subscribed to the process-wide bus by the program; called on the posting threads.
#pragma once

#include <optional>
#include <string>

#include "engine/secs/secs_event_handler.h"
#include "tools/secs-console/console_printer.h"

namespace corvane::console {

// "connection: selected (Select.rsp accepted)"; absent for an event that changes no state.
std::optional<std::string> stateChangeText(const secs::SecsEvent& event);

// "link test: Linktest.req received and answered"; absent for an event that is no link test.
std::optional<std::string> linkTestText(const secs::SecsEvent& event);

class ConnectionEvents final : public secs::SecsEventListener {
 public:
  ConnectionEvents(ConsolePrinter& printer, bool showLinkTests) : printer_(printer), showLinkTests_(showLinkTests) {}

  void secsEvent(const secs::SecsEvent& event) override {
    if (const auto text = stateChangeText(event)) {
      printer_.print(*text);
    } else if (const auto test = showLinkTests_ ? linkTestText(event) : std::nullopt) {
      printer_.print(*test);
    }
  }

 private:
  ConsolePrinter& printer_;
  const bool showLinkTests_;
};

}  // namespace corvane::console
