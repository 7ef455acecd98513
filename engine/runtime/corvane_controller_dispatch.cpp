// The routing of received messages: replies to their senders' reply beans, primaries to the
// first bean that recognises them, automatic replies and the primaries the application answers.
#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/embedding/debug_print.h"
#include "engine/runtime/bean_instances.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/secs/logged_text.h"

namespace corvane::runtime {

namespace {
log4cxx::LoggerPtr dispatchLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kControllerInfo));
  return instance;
}

bool contains(const CorvaneController::BeanList& beans, const MessageBeanPtr& bean) {
  return std::find(beans.begin(), beans.end(), bean) != beans.end();
}
}  // namespace

std::string CorvaneController::sf(const secs::SecsMsg& message) {
  return "S" + std::to_string(message.getStream()) + "F" + std::to_string(message.getFunction());
}

int CorvaneController::linkOf(const secs::SecsMsg& message) const {
  const auto session = message.getSession();
  const auto passive = getWrapper(PASSIVE_PORT);
  if (session && passive && passive->getSessionManager(message.getDeviceId()) == session) return PASSIVE_PORT;
  return 0;
}

bool CorvaneController::processMessage(const secs::SecsMsgPtr& message) {
  // The links are in place when a message arrives on them, so the dispatch never asks for a
  // connection: a thread replacing a link may be waiting for this very read thread to end.
  const int port = linkOf(*message);
  return port != 0 && processMessage(message, port);
}

MessageBeanPtr CorvaneController::getLastProcessed() const {
  const std::lock_guard lock(lastProcessedMutex_);
  return lastProcessed_.lock();
}

bool CorvaneController::processMessage(const secs::SecsMsgPtr& message, int port) {
  const std::string name = sf(*message);
  const auto remember = [this](const MessageBeanPtr& bean) {
    const std::lock_guard lock(lastProcessedMutex_);
    lastProcessed_ = bean;
  };
  LOG4CXX_INFO(dispatchLog(), name << (port == ACTIVE_PORT ? " Received on Active Port" : " Received on Passive Port"));
  embedding::debugPrint(21, [&] { return "CorvaneController: \"" + getControllerName() + "\".  Received Message " + name; });
  // A message's text is as large as its body: made only when it is printed, and printed cut.
  if (embedding::debugLevel() >= 6) embedding::debugPrint(6, toString() + secs::loggedText(message->toString()));

  bool answer = false;
  if (passThroughPreStep(message, port, answer)) return answer;

  // A reply goes to the reply bean of the bean that sent its primary.
  if (message->getPrimaryMessage()) {
    const auto primary = getMatchingPrimary(*message);
    try {
      const auto response = primary ? primary->getResponse() : nullptr;
      embedding::debugPrint(21, [&] {
        return "CorvaneController: \"" + getControllerName() + "\".  Received Response " + name +
               " Primary is: " + (primary ? primary->toString() : "null");
      });
      if (response && response->publishData(message)) {
        remember(response);
        LOG4CXX_INFO(dispatchLog(), name << " Response \"" << response->toString() << "\" to Primary \""
                                         << primary->toString() << "\"- Complete");
        primary->setResponseMessage(response);
        return true;
      }
    } catch (const std::exception& error) {
      LOG4CXX_INFO(dispatchLog(), name << " Response not decoded: " << error.what());
    }
  }
  remember(nullptr);

  std::shared_ptr<recipes::RecipeComponents> recipes;
  {
    const std::lock_guard lock(settingsMutex_);
    recipes = recipes_;
  }
  try {
    if (recipes && recipes->manager().processMessage(message)) {
      LOG4CXX_INFO(dispatchLog(), name << " Processed by Recipe Manager - Complete");
      return true;
    }
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(dispatchLog(), name << " not processed by the Recipe Manager: " << error.what());
  }

  MessageBeanPtr matched;
  for (const auto& bean : getAllMessages()) {
    if (bean->getControllerPort() != port) continue;
    try {
      if (bean->receiveMessage(message, {.publish = false})) {
        matched = bean;
        break;
      }
    } catch (const std::exception& error) {
      LOG4CXX_INFO(dispatchLog(), name << " not matched by " << bean->toString() << ": " << error.what());
    }
  }
  if (!matched) return dispatchUnmatched(message, port);

  if (contains(getAutoResponseMessages(), matched)) {
    bool sent = true;
    if (!isPassThroughMode() && matched->getHcack() == 0) {
      LOG4CXX_INFO(dispatchLog(), name << " Has AutoResponse \"" << matched->toString() << "\"- Complete");
      sent = sendResponse(matched, message);
    }
    remember(matched);
    if (!matched->publishData(message)) {
      LOG4CXX_INFO(dispatchLog(), name << " Not published by \"" << matched->toString() << "\"");
    }
    notifyInstances(*matched, port, message);
    if (!matched->getPeepOnly()) return sent;
  } else {
    if (!matched->publishData(message)) {
      LOG4CXX_INFO(dispatchLog(), name << " Not published by \"" << matched->toString() << "\"");
    }
    remember(matched);
    // Only a reply answers a waiting primary; a primary that reuses system bytes does not.
    if (message->isReply()) {
      if (const auto primary = getMatchingPrimary(*message)) primary->setResponseMessage(matched);
    }
  }

  const auto instances = BeanInstances::instance().of(*matched);
  MessageBeanPtr instance;
  for (const auto& each : instances) {
    if (each->getControllerPort() == port) {
      instance = each;
      break;
    }
  }
  if (instances.empty() && !message->isReply()) {
    LOG4CXX_INFO(dispatchLog(), name << " Matches but is not configured for a response - Rejected.");
  } else if (instance && !(message->isReply() &&
                           danglingPrimaries_.waiting(message->getStream(), message->getFunction(), port))) {
    if (message->getReplyBit()) {
      instance->setSecsMsg(message);
      setDanglingPrimary(instance, message, port);
    }
    if (matched->getHcack() == 0) notifyInstances(*matched, port, message);
    if (!instance->getPeepOnly()) {
      LOG4CXX_INFO(dispatchLog(), name << (message->isReply()
                                               ? " Message Received - Complete"
                                               : " Message Received. No Autoresponse (You need to respond to this) - Complete"));
      return true;
    }
  }
  return dispatchUnmatched(message, port);
}

bool CorvaneController::dispatchUnmatched(const secs::SecsMsgPtr& message, int /*port*/) {
  const std::string name = sf(*message);
  const auto beans = getAllMessages();
  // Only a verdict on this very message answers it: one kept from an earlier command that
  // another bean took must not answer this one, nor that one a second time.
  const auto judged = [&](std::int32_t hcack) -> MessageBeanPtr {
    for (auto it = beans.rbegin(); it != beans.rend(); ++it) {
      const auto& bean = *it;
      if (bean->getHandleAsHostMessage() && bean->getHcack() == hcack && bean->getSecsMsg() == message) {
        return bean;
      }
    }
    return nullptr;
  };
  auto answering = judged(HostCommandVerdict::PARAMETER_INVALID);
  if (answering) {
    LOG4CXX_INFO(dispatchLog(), name << " Error Response HCACK 3 from " << answering->toString());
  } else if ((answering = judged(HostCommandVerdict::COMMAND_DOES_NOT_EXIST))) {
    LOG4CXX_INFO(dispatchLog(), name << " Error Response HCACK 1");
  }
  bool answered = false;
  if (answering) {
    try {
      answered = answering->sendErrorResponse();
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(dispatchLog(), name << " error response not sent: " << error.what());
    }
  }
  for (const auto& bean : beans) {
    if (bean->getHandleAsHostMessage()) bean->resetHostMessage();
  }
  if (answering) return answered;
  if (!message->isReply() && message->getReplyBit()) LOG4CXX_INFO(dispatchLog(), name << " Rejected.");
  return false;
}

bool CorvaneController::passThroughPreStep(const secs::SecsMsgPtr&, int, bool&) { return false; }

bool CorvaneController::isPassThroughMode() const { return false; }

bool CorvaneController::sendResponse(const MessageBeanPtr& bean, const secs::SecsMsgPtr& incoming) {
  const auto response = bean->getResponse();
  if (!response || !incoming->getReplyBit()) return !incoming->getReplyBit();
  try {
    const auto reply = response->createReplyTo(*incoming);
    const auto session = incoming->getSession();
    if (!reply || !session) return false;
    reply->setPrimaryMessage(incoming);
    reply->setReplyBit(false);
    response->setSecsMsg(reply);
    session->send(reply);
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(dispatchLog(), "Automatic reply to " << sf(*incoming) << " not sent: " << error.what());
    return false;
  }
}

void CorvaneController::notifyInstances(const ORVOMessageBean& bean, int port, const secs::SecsMsgPtr& message) {
  for (const auto& instance : BeanInstances::instance().of(bean)) {
    if (instance->getControllerPort() != port) continue;
    try {
      const auto kept = instance->getSecsMsg();
      if (message) instance->setSecsMsg(message);
      instance->notifyReceive();
      if (message) instance->setSecsMsg(kept);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(dispatchLog(), "Notifying " << instance->toString() << " failed: " << error.what());
    }
  }
}

MessageBeanPtr CorvaneController::getMatchingPrimary(const secs::SecsMsg& message) const {
  return unhandledPrimaries_.find(message.getSystemBytes());
}

MessageBeanPtr CorvaneController::getMatchingResponse(const secs::SecsMsg& message) const {
  const auto primary = getMatchingPrimary(message);
  return primary ? primary->getResponse() : nullptr;
}

void CorvaneController::setDanglingPrimary(const MessageBeanPtr& bean, const secs::SecsMsgPtr& primary, int port) {
  danglingPrimaries_.add(bean, primary, port);
}

secs::SecsMsgPtr CorvaneController::getDanglingPrimary(const ORVOMessageBean& secondary) {
  return danglingPrimaries_.take(secondary.getStream(), secondary.getFunction(), secondary.getControllerPort());
}

void CorvaneController::clearDanglingPrimary(const ORVOMessageBean& bean) { danglingPrimaries_.clear(bean); }

void CorvaneController::clearTimedOutMessages() { danglingPrimaries_.clearTimedOut(); }

}  // namespace corvane::runtime
