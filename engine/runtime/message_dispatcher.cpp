#include "engine/runtime/message_dispatcher.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/embedding/debug_print.h"
#include "engine/runtime/bean_instances.h"
#include "engine/runtime/corvane_controller.h"
#include "engine/runtime/recipes/recipe_components.h"
#include "engine/secs/logged_text.h"

namespace corvane::runtime {

namespace {
// The dispatch logs as the controller it is part of.
log4cxx::LoggerPtr dispatchLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kControllerInfo));
  return instance;
}
}  // namespace

std::string sfText(const secs::SecsMsg& message) {
  return "S" + std::to_string(message.getStream()) + "F" + std::to_string(message.getFunction());
}

MessageBeanPtr MessageDispatcher::lastProcessed() const {
  const std::lock_guard lock(lastProcessedMutex_);
  return lastProcessed_.lock();
}

void MessageDispatcher::remember(const MessageBeanPtr& bean) {
  const std::lock_guard lock(lastProcessedMutex_);
  lastProcessed_ = bean;
}

bool MessageDispatcher::dispatch(const secs::SecsMsgPtr& message, int port) {
  const std::string name = sfText(*message);
  const std::string tool = controller_.getControllerName();
  LOG4CXX_INFO(dispatchLog(), name << (port == CorvaneController::ACTIVE_PORT ? " Received on Active Port"
                                                                               : " Received on Passive Port"));
  embedding::debugPrint(21, [&] { return "CorvaneController: \"" + tool + "\".  Received Message " + name; });
  // A message's text is as large as its body: made only when it is printed, and printed cut.
  if (embedding::debugLevel() >= 6) {
    embedding::debugPrint(6, controller_.toString() + secs::loggedText(message->toString()));
  }

  bool answer = false;
  if (controller_.passThroughPreStep(message, port, answer)) return answer;
  if (message->getPrimaryMessage() && toPrimarysResponse(message)) return true;
  remember(nullptr);
  if (toRecipeManager(message)) return true;

  const auto beans = controller_.beanTable();
  const MessageBeanPtr matched = firstMatch(*beans, message, port);
  if (!matched) return controller_.dispatchUnmatched(message, port);

  if (beans->answersItself(matched)) {
    bool sent = true;
    if (!controller_.isPassThroughMode() && matched->getHcack() == 0) {
      LOG4CXX_INFO(dispatchLog(), name << " Has AutoResponse \"" << matched->toString() << "\"- Complete");
      sent = sendResponse(matched, message);
    }
    remember(matched);
    publish(matched, message);
    notifyInstances(*matched, port, message);
    if (!matched->getPeepOnly()) return sent;
  } else {
    publish(matched, message);
    remember(matched);
    // Only a reply answers a waiting primary; a primary that reuses system bytes does not.
    if (message->isReply()) {
      if (const auto primary = matchingPrimary(*message)) primary->setResponseMessage(matched);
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
      danglingPrimaries_.add(instance, message, port);
    }
    if (matched->getHcack() == 0) notifyInstances(*matched, port, message);
    if (!instance->getPeepOnly()) {
      LOG4CXX_INFO(dispatchLog(), name << (message->isReply()
                                               ? " Message Received - Complete"
                                               : " Message Received. No Autoresponse (You need to respond to this) - Complete"));
      return true;
    }
  }
  return controller_.dispatchUnmatched(message, port);
}

bool MessageDispatcher::toPrimarysResponse(const secs::SecsMsgPtr& message) {
  const std::string name = sfText(*message);
  const auto primary = matchingPrimary(*message);
  try {
    const auto response = primary ? primary->getResponse() : nullptr;
    embedding::debugPrint(21, [&] {
      return "CorvaneController: \"" + controller_.getControllerName() + "\".  Received Response " + name +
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
  return false;
}

bool MessageDispatcher::toRecipeManager(const secs::SecsMsgPtr& message) {
  const auto recipes = controller_.recipeComponents();
  if (!recipes) return false;
  try {
    if (!recipes->manager().processMessage(message)) return false;
    LOG4CXX_INFO(dispatchLog(), sfText(*message) << " Processed by Recipe Manager - Complete");
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(dispatchLog(), sfText(*message) << " not processed by the Recipe Manager: " << error.what());
    return false;
  }
}

void MessageDispatcher::publish(const MessageBeanPtr& bean, const secs::SecsMsgPtr& message) {
  if (!bean->publishData(message)) {
    LOG4CXX_INFO(dispatchLog(), sfText(*message) << " Not published by \"" << bean->toString() << "\"");
  }
}

MessageBeanPtr MessageDispatcher::firstMatch(const BeanTable& beans, const secs::SecsMsgPtr& message,
                                             int port) const {
  for (const auto& bean : beans.beansOf(message->getStream(), message->getFunction())) {
    if (bean->getControllerPort() != port) continue;
    try {
      if (bean->receiveMessage(message, {.publish = false})) return bean;
    } catch (const std::exception& error) {
      LOG4CXX_INFO(dispatchLog(), sfText(*message) << " not matched by " << bean->toString() << ": "
                                                   << error.what());
    }
  }
  return nullptr;
}

bool MessageDispatcher::answerVerdictOrReject(const secs::SecsMsgPtr& message) {
  const std::string name = sfText(*message);
  const auto beans = controller_.beanTable();
  const auto& all = beans->all();
  // Only a verdict on this very message answers it: one kept from an earlier command that
  // another bean took must not answer this one, nor that one a second time.
  const auto judged = [&](std::int32_t hcack) -> MessageBeanPtr {
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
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
  for (const auto& bean : all) {
    if (bean->getHandleAsHostMessage()) bean->resetHostMessage();
  }
  if (answering) return answered;
  if (!message->isReply() && message->getReplyBit()) LOG4CXX_INFO(dispatchLog(), name << " Rejected.");
  return false;
}

bool MessageDispatcher::sendResponse(const MessageBeanPtr& bean, const secs::SecsMsgPtr& incoming) {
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
    LOG4CXX_ERROR(dispatchLog(), "Automatic reply to " << sfText(*incoming) << " not sent: " << error.what());
    return false;
  }
}

void MessageDispatcher::notifyInstances(const ORVOMessageBean& bean, int port, const secs::SecsMsgPtr& message) {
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

MessageBeanPtr MessageDispatcher::matchingPrimary(const secs::SecsMsg& message) const {
  return unhandledPrimaries_.find(message.getSystemBytes());
}

}  // namespace corvane::runtime
