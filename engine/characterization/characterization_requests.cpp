/*
 * Turns one request into a described message bean, sends it, waits, and sorts the outcome into a
 * Reply or a CharacterizationError. The bean is fully configured before it is sent, and its
 * transaction is read only after the wait. A time-out, S9 or F0 comes back as a status, so the
 * caller can go on; a failed send or an unreadable body throws.
 */
#include "engine/characterization/characterization_requests.h"

#include <memory>
#include <optional>

#include "engine/characterization/characterization_replies.h"
#include "engine/runtime/bean_description.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/secs/secs_exception.h"
#include "engine/secs/secs_msg.h"

namespace corvane::characterization {
namespace {

runtime::MessageBeanPtr requestBean(const std::string& name, int stream, int function,
                                    const secs::SecsFormatPtr& body) {
  auto description = std::make_shared<runtime::BeanDescription>();
  description->name = name;
  description->stream = stream;
  description->function = function;
  description->replyBit = true;
  description->direction = runtime::BeanDirection::Out;
  if (body) description->body = runtime::ItemField::item("body", body);
  return runtime::makeDescribedBean(name, std::move(description));
}

}  // namespace

Reply Requester::request(const std::string& name, int stream, int function, const secs::SecsFormatPtr& body) {
  const auto bean = requestBean(name, stream, function, body);
  bean->setControllerName(controller_.getControllerName());
  // The counter is read before it grows, so this is true for the first request alone. It also
  // grows before the send, so a first request that fails still uses up the chance to open the
  // link.
  bean->setConnectOnSend(roundTrips_ == 0);
  bean->init();
  ++roundTrips_;
  const std::string what = name + " (S" + std::to_string(stream) + "F" + std::to_string(function) + ")";
  try {
    (void)bean->sendMessageAndWait();
  } catch (const std::exception& error) {
    throw CharacterizationError(what + " could not be sent: " + error.what());
  }
  const auto status = static_cast<secs::TransactionStatus>(bean->getDataSource("responseStatus")->getIntValue());
  if (status == secs::TransactionStatus::CANNOT_SEND) {
    throw CharacterizationError(what + " could not be sent: the link to the equipment is not open");
  }
  Reply reply{status, nullptr};
  if (!reply.good()) return reply;
  // A good status alone is not enough: without a response message the request is reported as timed
  // out, so good() tells the caller that a response was found.
  const auto sent = bean->getSecsMsg();
  const auto response = sent ? sent->getResponseMessage() : nullptr;
  if (!response) return {secs::TransactionStatus::TIMEOUT_ERROR, nullptr};
  // The transaction links an S9 report or an F0 abort as the response when it ends with one; a
  // status read before a late one was written still shows the previous send's.
  if (response->getStream() == 9) return {secs::TransactionStatus::S9_ERROR, nullptr};
  if (response->getFunction() == 0) return {secs::TransactionStatus::F0_ERROR, nullptr};
  try {
    reply.body = response->getDataFormats();
  } catch (const std::exception& error) {
    throw CharacterizationError("The reply to " + what + " cannot be read: " + error.what());
  }
  return reply;
}

}  // namespace corvane::characterization
