// Sends one message on the link's current session and, when it carries W, waits for the end of
// its transaction (bounded by T3); then prints how it ended: the reply, the S9 error report,
// the abort or the time-out, with the round-trip time, or why it was not sent. The messages
// themselves are printed by the wire printer. Used by one thread at a time (the input loop or
// the script).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/secs/session.h"
#include "engine/secs/sml/sml_message.h"
#include "tools/secs-console/console_printer.h"

namespace corvane::console {

struct Outcome {
  bool sent = false;
  bool awaited = false;  // the message carried W
  secs::TransactionStatus status = secs::TransactionStatus::NO_ERROR;
  secs::SecsMsgPtr reply;  // the reply, S9 report or abort; null for a time-out
  std::chrono::duration<double, std::milli> roundTrip{};
  std::string failure;  // why it was not sent

  // Sent, and when W was set answered with a reply of its own.
  bool succeeded() const { return sent && (!awaited || status == secs::TransactionStatus::NO_ERROR); }
};

// "reply S1F14 after 2.1 ms", "time-out: no reply within T3 (45000 ms)" ...
std::string outcomeText(const Outcome& outcome, std::chrono::milliseconds t3);

class MessageSender {
 public:
  using SessionSource = std::function<std::shared_ptr<secs::Session>()>;

  MessageSender(SessionSource session, ConsolePrinter& printer)
      : session_(std::move(session)), printer_(printer) {}

  Outcome send(const secs::sml::SmlMessage& message);

 private:
  SessionSource session_;
  ConsolePrinter& printer_;
};

}  // namespace corvane::console
