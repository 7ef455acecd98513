// The wire logger of the console's link: prints every data message the session sends or builds
// from received bytes, with direction and system bytes, in SML. Byte blocks and events are left
// to others. Called on the transport's read and sending threads; the printer serialises.
#pragma once

#include "engine/secs/wire_logger.h"
#include "tools/secs-console/console_printer.h"

namespace corvane::console {

class WirePrinter final : public secs::LoggerInterface {
 public:
  explicit WirePrinter(ConsolePrinter& printer) : printer_(printer) {}

  void received(const secs::SecsMsgPtr& message) override { printer_.message(Direction::Received, *message); }
  void sent(const secs::SecsMsgPtr& message) override { printer_.message(Direction::Sent, *message); }
  void received(std::span<const std::uint8_t>) override {}
  void sent(std::span<const std::uint8_t>) override {}
  void secsEvent(const secs::SecsEvent&) override {}

 private:
  ConsolePrinter& printer_;
};

}  // namespace corvane::console
