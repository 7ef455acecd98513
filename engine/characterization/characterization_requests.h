// The request beans of characterization: each request is one W primary sent on the
// controller's active link by a message bean of the request's name, and its reply is read from
// the bean's own transaction (its reply status and the reply message), so the caller decodes it
// on its own thread once the wait has ended. Only the first request may open the link: a link
// lost later ends the characterization instead of reaching another equipment. One requester
// belongs to one characterization and one thread.
#pragma once

#include <cstddef>
#include <string>

#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/message_interfaces.h"
#include "engine/secs/secs_format_interface.h"

namespace corvane::characterization {

struct Reply {
  secs::TransactionStatus status = secs::TransactionStatus::TIMEOUT_ERROR;
  // The reply's body; null when there was no good reply or it had none.
  secs::SecsFormatPtr body;

  bool good() const { return status == secs::TransactionStatus::NO_ERROR; }
};

class Requester {
 public:
  explicit Requester(runtime::CorvaneGEMController& controller) : controller_(controller) {}

  // Sends S{stream}F{function} W with `body` (none when null) from a bean named `name` and
  // waits at most the link's reply time-out. No reply, S9 and F0 are answered as their status;
  // a send that could not go out throws CharacterizationError, as does a reply whose body
  // cannot be read.
  Reply request(const std::string& name, int stream, int function, const secs::SecsFormatPtr& body);
  // Requests sent so far.
  std::size_t roundTrips() const { return roundTrips_; }

 private:
  runtime::CorvaneGEMController& controller_;
  std::size_t roundTrips_ = 0;
};

}  // namespace corvane::characterization
