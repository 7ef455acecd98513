/*
 * Builds start-up messages from the controller's GEM model and takes primaries from the equipment
 * only in their described shape. On the way out, the fill function sets the bean's fields before
 * the base class creates the message. On the way in, receiveMessage turns away a wrong body before
 * the base class sees it, and publishData hands the decoded bean to the controller once the base
 * class has published it. Both directions look the controller up at the time of the call.
 */
#include "engine/runtime/gem_startup_beans.h"

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/runtime/corvane_gem_controller.h"
#include "engine/secs/secs_format_list.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {
namespace {

log4cxx::LoggerPtr beanLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kMessageBeanInfo));
  return instance;
}

// Unlike the dispatch's match, which lets a list carry more members than described, every list
// must hold exactly its described members.
bool fitsExactly(const ItemField& node, const secs::SecsFormatPtr& item) {
  if (!item || item->formatCode() != node.format) return false;
  // A node that is not walked is judged by its format code alone, whatever the item holds.
  if (!node.walked) return true;
  const auto& list = static_cast<const secs::SecsFormat00&>(*item);
  // A described list of two refuses a received list of three or of one here. Equal sizes also keep
  // elementAt within range below.
  if (list.size() != node.members.size()) return false;
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    if (!fitsExactly(node.members[i], list.elementAt(i))) return false;
  }
  return true;
}

}  // namespace

secs::SecsMsgPtr ModelBuiltBean::createMessage() {
  const auto controller = std::dynamic_pointer_cast<CorvaneGEMController>(resolveController());
  if (!controller) return nullptr;
  std::optional<std::string> description = fill_(controller->getGemHostModel(), *this);
  // An absent description means nothing to send; an empty one still goes on to build the message.
  if (!description) return nullptr;
  secs::SecsMsgPtr message = ORVOOutMessageBean::createMessage();
  if (message) message->setDetailedDescription(std::move(*description));
  return message;
}

bool ToolPrimaryBean::receiveMessage(const secs::SecsMsgPtr& message, ReceiveOptions options) {
  const BeanDescription* described = description();
  const bool ofThisKind = message->getStream() == getStream() && message->getFunction() == getFunction();
  // Only a message of the bean's own stream and function is held to the exact shape; the base
  // class decides on the others.
  if (described && described->body && ofThisKind && !fitsExactly(*described->body, message->getDataFormats())) {
    if (options.logMatching) LOG4CXX_INFO(beanLog(), "No exact match for \"" << toString() << "\"");
    return false;
  }
  return ORVOInMessageBean::receiveMessage(message, options);
}

bool ToolPrimaryBean::publishData(const secs::SecsMsgPtr& message) {
  if (!ORVOInMessageBean::publishData(message)) return false;
  if (!taken_) return true;
  // The message is already published here, so an exception from the handler is logged and the
  // result stays true.
  try {
    if (const auto controller = std::dynamic_pointer_cast<CorvaneGEMController>(resolveController())) {
      taken_(*controller, *this);
    }
  } catch (const std::exception& error) {
    LOG4CXX_ERROR(beanLog(), toString() << " not taken over: " << error.what());
  }
  return true;
}

}  // namespace corvane::runtime
