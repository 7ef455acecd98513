/*
 * Converts a parsed SML message, hands it to the session and reduces what happened to an Outcome,
 * which is put into words, printed and returned. The session is asked for anew at each send, so a
 * reconnected link is picked up without rebuilding the sender. Failed conversion, a missing
 * session and a dropped message are thrown and caught within the send, ending up as the outcome's
 * failure text.
 */
#include "tools/secs-console/message_sender.h"

#include <cstdio>
#include <exception>

#include "tools/secs-console/message_pattern.h"
#include "tools/secs-console/sml_conversion.h"

namespace corvane::console {
namespace {

std::string milliseconds(std::chrono::duration<double, std::milli> time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", time.count());
  return text;
}

std::string nameOf(const secs::SecsMsg& message) {
  return to_string(StreamFunction{message.getStream(), message.getFunction()});
}

}  // namespace

std::string outcomeText(const Outcome& outcome, std::chrono::milliseconds t3) {
  using secs::TransactionStatus;
  // Must come before the status is looked at: an unsent or unawaited outcome still holds the
  // default NO_ERROR, which would read as a reply.
  if (!outcome.sent) return "not sent: " + outcome.failure;
  if (!outcome.awaited) return "sent, no reply expected";
  const std::string after = " after " + milliseconds(outcome.roundTrip);
  const std::string reply = outcome.reply ? nameOf(*outcome.reply) : "";
  switch (outcome.status) {
    case TransactionStatus::NO_ERROR:
      return "reply " + reply + after;
    case TransactionStatus::S9_ERROR: {
      const std::string kind = outcome.reply ? outcome.reply->longName() : "";
      return "error report " + reply + (kind.empty() ? "" : " (" + kind + ")") + after;
    }
    case TransactionStatus::F0_ERROR:
      return "abort " + reply + after;
    case TransactionStatus::TIMEOUT_ERROR:
      return "time-out: no reply within T3 (" + std::to_string(t3.count()) + " ms)" + after;
    // A transaction exists here, so `sent` is true; the status alone makes succeeded() false.
    case TransactionStatus::CANNOT_SEND:
      return "not sent: the link refused it" + after;
    default:
      return std::string("ended with ") + std::string(secs::to_string(outcome.status)) + after;
  }
}

Outcome MessageSender::send(const secs::sml::SmlMessage& sml) {
  Outcome outcome;
  outcome.awaited = sml.replyBit;
  const auto session = session_();
  // Stays zero until a session is known; only the time-out text shows it, and that needs a sent
  // message.
  std::chrono::milliseconds t3{0};
  if (sml.body) {
    if (const auto warning = nonAsciiWarning(*sml.body)) printer_.print(*warning);
  }
  try {
    const auto message = toSecsMsg(sml);
    if (!session) throw std::runtime_error("no selected session");
    t3 = session->getReplyTimeout();
    const auto start = std::chrono::steady_clock::now();
    const auto transaction = session->sendMessage(message);
    if (!transaction) throw std::runtime_error("a system handler dropped it");
    outcome.sent = true;
    if (outcome.awaited) {
      // The transaction's own state says how it ended.
      (void)session->waitForReply(transaction);
      outcome.roundTrip = std::chrono::steady_clock::now() - start;
      // A transaction still open after the wait counts as timed out, whatever its status says.
      outcome.status =
          transaction->isComplete() ? transaction->status() : secs::TransactionStatus::TIMEOUT_ERROR;
      outcome.reply = transaction->response();
    }
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
  printer_.print(outcomeText(outcome, t3));
  return outcome;
}

}  // namespace corvane::console
