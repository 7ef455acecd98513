#include "tools/secs-console/reply_handler.h"

#include <exception>

#include "tools/secs-console/sml_conversion.h"

namespace corvane::console {

ReplyHandler::ReplyHandler(std::shared_ptr<const ReplyTable> table, ConsolePrinter& printer)
    : table_(std::move(table)), printer_(printer) {
  operations_.onAnyMessage([this](const secs::SecsMsgPtr& message) { return answer(message); });
}

bool ReplyHandler::answer(const secs::SecsMsgPtr& primary) const {
  if (primary->isReply() || !primary->getReplyBit()) return false;
  const std::string name = to_string(StreamFunction{primary->getStream(), primary->getFunction()});
  const secs::sml::SmlMessage* reply = nullptr;
  try {
    reply = table_->find(primary->getStream(), primary->getFunction(), primary->getDataFormats());
  } catch (const std::exception&) {
    return false;  // a body that cannot be read gets the transport's answer
  }
  if (!reply) return false;
  try {
    const auto message = toSecsMsg(*reply);
    message->setPrimaryMessage(primary);
    const auto session = primary->getSession();
    if (!session) throw std::runtime_error("the session has ended");
    session->send(message);
  } catch (const std::exception& error) {
    // Handled all the same: a second answer from the transport would only confuse the peer.
    printer_.print("reply to " + name + " not sent: " + error.what());
  }
  return true;
}

}  // namespace corvane::console
