// The handler objects a port (or a listener, for every connection it accepts) gives to the
// sessions of each device id. With the process-wide allIDsValid on, any id finds the first
// registered list. Shared by a listener and its connections; locked, any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/secs/message_handler.h"

namespace corvane::secs::hsms {

class DeviceHandlerTable {
 public:
  void addDeviceId(std::uint16_t deviceId, const MessageHandlerPtr& handler);
  void removeDeviceId(std::uint16_t deviceId, const MessageHandler* handler);
  std::vector<MessageHandlerPtr> getMessageHandlersForId(std::uint16_t deviceId) const;
  bool hasHandlersFor(std::uint16_t deviceId) const;
  std::vector<std::uint16_t> deviceIds() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::vector<MessageHandlerPtr>> handlers_;
};

}  // namespace corvane::secs::hsms
