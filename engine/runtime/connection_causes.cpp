/*
 * Turns the outcome of a connection attempt or of a sent message into a sentence a user can act
 * on. The cause functions return empty text when they have nothing to explain, and withCause then
 * leaves the comment as it was, so a caller can join the two without a test. For a missing reply,
 * the answer recorded on the sent message is looked at before the status.
 */
#include "engine/runtime/connection_causes.h"

#include "engine/secs/message_interfaces.h"

namespace corvane::runtime {
namespace {

// Stream 1, function 13 gives "S1F13".
std::string messageName(const secs::SecsMsg& message) {
  return "S" + std::to_string(message.getStream()) + "F" + std::to_string(message.getFunction());
}

// What each stream 9 answer means for the message it quotes.
std::string streamNineCause(const secs::SecsMsg& sent, const secs::SecsMsg& answer, std::int32_t deviceId) {
  const auto asked = messageName(sent);
  switch (answer.getFunction()) {
    case 1:
      return "The equipment rejected device id " + std::to_string(deviceId) + " (S9F1 to " + asked +
             "): set \"gemhost/configuration/deviceid\" to the equipment's device id.";
    case 3:
      return "The equipment does not know stream " + std::to_string(sent.getStream()) + " (S9F3 to " + asked + ").";
    case 5: return "The equipment does not know " + asked + " (S9F5).";
    case 7: return "The equipment could not read " + asked + " (S9F7).";
    case 9: return "The equipment's T3 expired (S9F9 to " + asked + ").";
    case 11: return "The equipment refused " + asked + " as too long (S9F11).";
    default: return "The equipment answered " + messageName(answer) + " to " + asked + ".";
  }
}

}  // namespace

std::string withCause(std::string_view comment, std::string_view cause) {
  std::string text(comment);
  if (!cause.empty()) text.append(" ").append(cause);
  return text;
}

std::string connectFailureCause(std::string_view eventName) {
  // The event is recognised by its wording alone, so a change to this prefix where events are
  // named would silence the advice.
  if (!eventName.starts_with("Cannot connect to ")) return {};
  return "- nothing accepted the connection there: start the equipment's HSMS port, or set "
         "\"gemhost/configuration/equipmenthostname\" and \"gemhost/configuration/activeport\" "
         "(equipmentHostName and activePort in the settings file) to the equipment's address.";
}

std::string noReplyCause(const secs::SecsMsg* sent, std::int32_t status, std::int32_t deviceId) {
  if (!sent) return {};
  // The message that ended the transaction is set before its waiter wakes; the status output
  // may still be on its way, so it decides only what this thread itself reported.
  const auto answer = sent->getResponseMessage();
  // Tested ahead of T3, because a message that never went out has no answer either and would
  // otherwise be reported as timed out.
  if (!answer && status == static_cast<std::int32_t>(secs::TransactionStatus::CANNOT_SEND)) {
    return messageName(*sent) + " was not sent: the link to the equipment is not up.";
  }
  if (!answer) {
    // Without the reply bit no answer was due, so its absence is no time-out.
    if (!sent->getReplyBit()) return {};
    return "T3 expired on " + messageName(*sent) + ": the equipment did not reply in time.";
  }
  if (answer->getStream() == 9) return streamNineCause(*sent, *answer, deviceId);
  // An S1F0 in answer to S1F13 reads "The equipment aborted S1F13 (S1F0)."
  if (answer->getFunction() == 0) {
    return "The equipment aborted " + messageName(*sent) + " (" + messageName(*answer) + ").";
  }
  // An ordinary reply did arrive, so the transaction itself explains nothing.
  return {};
}

std::string sendFailureCause(std::string_view error) {
  if (error.empty()) return {};
  return "(" + std::string(error) + ")";
}

}  // namespace corvane::runtime
