/*
 * Answers received primaries from the table and passes them to the watch. The constructor
 * registers answer for any message; answer reads the body once for both uses and returns whether
 * an entry was found, even if sending its reply failed.
 */
#include "tools/secs-console/reply_handler.h"

#include <exception>

#include "tools/secs-console/sml_conversion.h"

namespace corvane::console {

ReplyHandler::ReplyHandler(std::shared_ptr<const ReplyTable> table, std::shared_ptr<PrimaryWatch> watch,
                           ConsolePrinter& printer)
    : table_(std::move(table)), watch_(std::move(watch)), printer_(printer) {
  // The lambda holds `this`, so the handler must stay at its address while its operations can be
  // called.
  operations_.onAnyMessage([this](const secs::SecsMsgPtr& message) { return answer(message); });
}

bool ReplyHandler::answer(const secs::SecsMsgPtr& primary) const {
  if (primary->isReply()) return false;
  secs::SecsFormatPtr body;
  try {
    body = primary->getDataFormats();
  } catch (const std::exception&) {
    return false;  // a body that cannot be read gets the transport's answer and fits no pattern
  }
  const int stream = primary->getStream();
  const int function = primary->getFunction();
  // Without W the table is not asked, but the primary still reaches the watch.
  const secs::sml::SmlMessage* reply = primary->getReplyBit() ? table_->find(stream, function, body) : nullptr;
  if (reply) sendReply(primary, *reply);
  if (watch_) watch_->received(stream, function, body);
  return reply != nullptr;
}

void ReplyHandler::sendReply(const secs::SecsMsgPtr& primary, const secs::sml::SmlMessage& reply) const {
  try {
    const auto message = toSecsMsg(reply);
    // Set before send, because the reply goes out with the primary's system bytes.
    message->setPrimaryMessage(primary);
    const auto session = primary->getSession();
    if (!session) throw std::runtime_error("the session has ended");
    session->send(message);
  } catch (const std::exception& error) {
    // Handled all the same: a second answer from the transport would only confuse the peer.
    printer_.print("reply to " + to_string(StreamFunction{primary->getStream(), primary->getFunction()}) +
                   " not sent: " + error.what());
  }
}

}  // namespace corvane::console
