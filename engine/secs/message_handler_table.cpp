/*
 * Keeps handler operations in a map, addressed by stream and function packed into one number.
 */
#include "engine/secs/message_handler_table.h"

namespace corvane::secs {
namespace {

std::uint32_t key(int stream, int function) {
  // The function takes the low 16 bits, so S6F11 becomes 6 * 65536 + 11 = 393227.
  return (static_cast<std::uint32_t>(stream) << 16) | static_cast<std::uint32_t>(function);
}

}  // namespace

void MessageHandlerTable::on(int stream, int function, Operation operation) {
  operations_[key(stream, function)] = std::move(operation);
}

const MessageHandlerTable::Operation* MessageHandlerTable::find(int stream, int function) const {
  const auto it = operations_.find(key(stream, function));
  return it == operations_.end() ? nullptr : &it->second;
}

}  // namespace corvane::secs
