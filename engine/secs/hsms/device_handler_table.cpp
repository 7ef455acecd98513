/*
 * Maps each device id to a list of handlers and hands out copies of a list, so callers can use it
 * without the lock. An id whose last handler goes is erased, so every list left in the map has at
 * least one handler.
 */
#include "engine/secs/hsms/device_handler_table.h"

#include <algorithm>

#include "engine/secs/hsms/hsms_settings.h"

namespace corvane::secs::hsms {

void DeviceHandlerTable::addDeviceId(std::uint16_t deviceId, const MessageHandlerPtr& handler) {
  if (!handler) return;
  const std::lock_guard lock(mutex_);
  auto& list = handlers_[deviceId];
  // Registering the same handler object twice for one id leaves a single entry, so one removal is
  // enough.
  if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

void DeviceHandlerTable::removeDeviceId(std::uint16_t deviceId, const MessageHandler* handler) {
  const std::lock_guard lock(mutex_);
  const auto it = handlers_.find(deviceId);
  if (it == handlers_.end()) return;
  std::erase_if(it->second, [handler](const auto& h) { return h.get() == handler; });
  if (it->second.empty()) handlers_.erase(it);
}

std::vector<MessageHandlerPtr> DeviceHandlerTable::getMessageHandlersForId(
    std::uint16_t deviceId) const {
  const std::lock_guard lock(mutex_);
  // The map is ordered, so this is the list of the lowest id: with handlers for 2 and 5, a query
  // for 9 gets those of 2.
  if (HsmsSettings::instance().allIDsValid() && !handlers_.empty()) {
    return handlers_.begin()->second;
  }
  const auto it = handlers_.find(deviceId);
  return it == handlers_.end() ? std::vector<MessageHandlerPtr>{} : it->second;
}

bool DeviceHandlerTable::hasHandlersFor(std::uint16_t deviceId) const {
  return !getMessageHandlersForId(deviceId).empty();
}

std::vector<std::uint16_t> DeviceHandlerTable::deviceIds() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> ids;
  for (const auto& [id, list] : handlers_) ids.push_back(id);
  return ids;
}

}  // namespace corvane::secs::hsms
