// A handler object's operations for received messages: one per stream and function (the
// operation named after the message, such as S6F11) and an optional general one for any other
// message. The session's dispatch offers each received message to such tables through
// SecsMsg::processSelf. Filled before use; then any thread may read it. The operations run on
// the dispatching thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace corvane::secs {

class SecsMsg;

class MessageHandlerTable {
 public:
  // Returns true when the message was handled.
  using Operation = std::function<bool(const std::shared_ptr<SecsMsg>&)>;

  // The operation for one stream and function; replaces an earlier one.
  void on(int stream, int function, Operation operation);
  // The operation for messages without their own.
  void onAnyMessage(Operation operation) { general_ = std::move(operation); }

  // Null when there is none.
  const Operation* find(int stream, int function) const;
  const Operation* general() const { return general_ ? &general_ : nullptr; }

 private:
  std::map<std::uint32_t, Operation> operations_;
  Operation general_;
};

}  // namespace corvane::secs
