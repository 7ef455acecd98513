// The message interface every bean satisfies: build its message, send it, recognise and decode a
// received one, and name its stream, function, last message and reply bean. Implemented by the
// message beans; called from the dispatch, the connection thread and topic writes.
#pragma once

#include <memory>

#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

class ORVOMessageBean;

class SecsDefinedMessage {
 public:
  virtual ~SecsDefinedMessage() = default;
  virtual void sendMessage() = 0;
  // Null for a bean that is only received.
  virtual secs::SecsMsgPtr createMessage() = 0;
  [[nodiscard]] virtual bool processMessage(const secs::SecsMsgPtr& message) = 0;
  virtual int getStream() const = 0;
  virtual int getFunction() const = 0;
  virtual secs::SecsMsgPtr getSecsMsg() const = 0;
  virtual std::shared_ptr<ORVOMessageBean> getResponse() = 0;
  [[nodiscard]] virtual bool publishData(const secs::SecsMsgPtr& message) = 0;
};

}  // namespace corvane::runtime
