// The controller's side of the dispatch: which link a message came on, and the operations that
// its MessageDispatcher carries out.
#include "engine/runtime/corvane_controller.h"

namespace corvane::runtime {

int CorvaneController::linkOf(const secs::SecsMsg& message) const {
  const auto session = message.getSession();
  const auto passive = passiveLink();
  if (session && passive && passive->getSessionManager(message.getDeviceId()) == session) return PASSIVE_PORT;
  return 0;
}

bool CorvaneController::processMessage(const secs::SecsMsgPtr& message) {
  // The links are in place when a message arrives on them, so the dispatch never asks for a
  // connection: a thread replacing a link may be waiting for this very read thread to end.
  const int port = linkOf(*message);
  // Port 0 answers false here, before anything is logged or a bean is asked.
  return port != 0 && processMessage(message, port);
}

bool CorvaneController::processMessage(const secs::SecsMsgPtr& message, int port) {
  return dispatcher_.dispatch(message, port);
}

bool CorvaneController::dispatchUnmatched(const secs::SecsMsgPtr& message, int /*port*/) {
  return dispatcher_.answerVerdictOrReject(message);
}

bool CorvaneController::passThroughPreStep(const secs::SecsMsgPtr&, int, bool&) { return false; }

bool CorvaneController::isPassThroughMode() const { return false; }

bool CorvaneController::sendResponse(const MessageBeanPtr& bean, const secs::SecsMsgPtr& incoming) {
  return dispatcher_.sendResponse(bean, incoming);
}

MessageBeanPtr CorvaneController::getLastProcessed() const { return dispatcher_.lastProcessed(); }

MessageBeanPtr CorvaneController::getMatchingPrimary(const secs::SecsMsg& message) const {
  return dispatcher_.matchingPrimary(message);
}

MessageBeanPtr CorvaneController::getMatchingResponse(const secs::SecsMsg& message) const {
  const auto primary = getMatchingPrimary(message);
  return primary ? primary->getResponse() : nullptr;
}

void CorvaneController::setDanglingPrimary(const MessageBeanPtr& bean, const secs::SecsMsgPtr& primary, int port) {
  dispatcher_.danglingPrimaries().add(bean, primary, port);
}

secs::SecsMsgPtr CorvaneController::getDanglingPrimary(const ORVOMessageBean& secondary) {
  return dispatcher_.danglingPrimaries().take(secondary.getStream(), secondary.getFunction(),
                                              secondary.getControllerPort());
}

void CorvaneController::clearDanglingPrimary(const ORVOMessageBean& bean) {
  dispatcher_.danglingPrimaries().clear(bean);
}

void CorvaneController::clearTimedOutMessages() { dispatcher_.danglingPrimaries().clearTimedOut(); }

}  // namespace corvane::runtime
