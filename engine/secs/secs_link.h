// A link to one peer as the runtime controller holds it, whatever carries it (an HSMS
// connection front, a SECS-I serial line): it opens and closes the connection, gives its
// sessions the device id, the handler objects, the wire logger and the default flag, and finds
// the session of a device id. Owned (std::shared_ptr) by the controller; any thread may call.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/secs/message_handler.h"
#include "engine/secs/session.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs {

class SecsLink {
 public:
  virtual ~SecsLink() = default;

  // Opens the link (failures are reported by events and logs); always true.
  virtual bool connect() = 0;
  // The same, reporting failures as SecsException.
  virtual void initializeConnection() = 0;
  virtual void disconnect() = 0;
  // Disconnects, drops the handlers and ends the session.
  virtual void destroy() = 0;

  // The session for the link's device id (or `deviceId`), null when there is none.
  std::shared_ptr<Session> getSessionManager() const { return sessionFor(getDeviceId()); }
  std::shared_ptr<Session> getSessionManager(std::uint16_t deviceId) const { return sessionFor(deviceId); }

  virtual void addMessageHandler(const MessageHandlerPtr& handler) = 0;
  virtual void removeMessageHandler(const MessageHandler* handler) = 0;

  virtual std::uint16_t getDeviceId() const = 0;
  virtual void setDeviceId(std::uint16_t id) = 0;
  virtual void setDefault(bool on) = 0;
  // Reaches the current session and the ones set up afterwards.
  virtual void setLogger(LoggerPtr logger) = 0;
  virtual LoggerPtr logger() const = 0;

 protected:
  virtual std::shared_ptr<Session> sessionFor(std::uint16_t deviceId) const = 0;
};

using SecsLinkPtr = std::shared_ptr<SecsLink>;

}  // namespace corvane::secs
