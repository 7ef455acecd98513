// The routing of the messages a tool's links receive: a reply goes to the reply bean of the bean
// that sent its primary, a primary to the first bean of its kind that recognises it; the
// dispatcher sends the automatic replies and keeps the bookkeeping of messages in flight (the
// primaries the beans sent, the received primaries the application must answer). One per
// controller, which it serves; it runs on the transport's threads and adds no lock around a
// dispatch (its books lock per operation).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/bean_table.h"
#include "engine/runtime/orvo_message_bean.h"
#include "engine/runtime/primary_books.h"
#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

class CorvaneController;

// "S{stream}F{function}", as the dispatch's log lines name a message.
std::string sfText(const secs::SecsMsg& message);

class MessageDispatcher {
 public:
  explicit MessageDispatcher(CorvaneController& controller) : controller_(controller) {}
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;

  // The dispatch of a message received on link `port`; false when it was not handled.
  bool dispatch(const secs::SecsMsgPtr& message, int port);
  // The end of a plain controller's dispatch that no bean finished: a host-command bean's
  // verdict on this message is sent as its error reply, else a primary is rejected.
  bool answerVerdictOrReject(const secs::SecsMsgPtr& message);
  bool sendResponse(const MessageBeanPtr& bean, const secs::SecsMsgPtr& incoming);

  MessageBeanPtr matchingPrimary(const secs::SecsMsg& message) const;
  UnhandledPrimaries& unhandledPrimaries() { return unhandledPrimaries_; }
  DanglingPrimaries& danglingPrimaries() { return danglingPrimaries_; }
  const DanglingPrimaries& danglingPrimaries() const { return danglingPrimaries_; }
  MessageBeanPtr lastProcessed() const;

 private:
  // Whether the reply bean of the bean that sent the primary took the reply.
  bool toPrimarysResponse(const secs::SecsMsgPtr& message);
  // Whether the recipe manager, when there is one, answered the message.
  bool toRecipeManager(const secs::SecsMsgPtr& message);
  // Publishes what the bean decoded; a bean that cannot is logged.
  void publish(const MessageBeanPtr& bean, const secs::SecsMsgPtr& message);
  MessageBeanPtr firstMatch(const BeanTable& beans, const secs::SecsMsgPtr& message, int port) const;
  void remember(const MessageBeanPtr& bean);
  void notifyInstances(const ORVOMessageBean& bean, int port, const secs::SecsMsgPtr& message);

  CorvaneController& controller_;
  UnhandledPrimaries unhandledPrimaries_;
  DanglingPrimaries danglingPrimaries_;
  mutable std::mutex lastProcessedMutex_;
  std::weak_ptr<ORVOMessageBean> lastProcessed_;
};

}  // namespace corvane::runtime
