// A handler object of a session: the operations it offers for received messages and, when it
// is a system handler, the check that sees every outgoing and incoming message first. Handlers
// are shared (std::shared_ptr) by the fronts, ports and sessions that carry them; their
// operations run on the dispatching thread (a read thread or a dispatch executor).
#pragma once

#include <memory>
#include <string>

#include "engine/secs/message_handler_table.h"
#include "engine/secs/message_interfaces.h"

namespace corvane::secs {

class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual const MessageHandlerTable& operations() const = 0;
  // Non-null when this handler is also a system handler.
  virtual SystemHandlerInterface* systemHandler() { return nullptr; }
  // Used in log lines.
  virtual std::string name() const { return "MessageHandler"; }
};

using MessageHandlerPtr = std::shared_ptr<MessageHandler>;

}  // namespace corvane::secs
