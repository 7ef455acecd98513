// What the active and passive connection fronts share: the device id, the timers and the
// handler objects they carry into every connection and session they set up, whether their
// session becomes the default one, and the link test that keeps the link alive. Owned by the
// runtime controller (std::shared_ptr, the fronts follow bus events through weak references);
// configuration calls may come from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_timers.h"
#include "engine/secs/hsms/link_test.h"
#include "engine/secs/message_handler.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::hsms {

class HsmsFront {
 public:
  virtual ~HsmsFront() = default;

  // Opens the link (failures are reported by events and logs); always true.
  bool connect();
  // The same, reporting failures as SecsException.
  virtual void initializeConnection() = 0;
  virtual void disconnect() = 0;
  // Disconnects, drops the handlers and ends the session.
  virtual void destroy();

  // The session for the front's device id (or `deviceId`), null when there is none.
  std::shared_ptr<HsmsSession> getSessionManager() const { return getSessionManager(deviceId_); }
  virtual std::shared_ptr<HsmsSession> getSessionManager(std::uint16_t deviceId) const = 0;

  virtual void addMessageHandler(const MessageHandlerPtr& handler);
  virtual void removeMessageHandler(const MessageHandler* handler);

  std::uint16_t getDeviceId() const { return deviceId_; }
  void setDeviceId(std::uint16_t id) { deviceId_ = id; }
  // T3 reaches an existing session at once, T5 to T8 the connections set up afterwards; the
  // link test restarts at the interval (above 0 and below 1 s becomes 1 s; 0 or less stops it).
  void setTimers(const HsmsTimers& timers);
  HsmsTimers timers() const;
  void setDefault(bool on);
  // Reaches the current session and the connections set up afterwards.
  void setLogger(LoggerPtr logger);
  LoggerPtr logger() const;

  // The link-test spacing the front applies for an interval.
  static std::chrono::milliseconds linkTestSpacing(std::chrono::milliseconds interval);

 protected:
  explicit HsmsFront(std::uint16_t deviceId) : deviceId_(deviceId) {}

  // Gives a new session the front's T3, handlers and default flag.
  void adoptSession(const std::shared_ptr<HsmsSession>& session);
  void applyTimers(HsmsConnection& connection) const;
  // (Re)starts the link test on the connection's single-session entry, as the interval says.
  void restartLinkTest(const HsmsConnection& connection);
  void stopLinkTest();
  std::vector<MessageHandlerPtr> handlers() const;

  mutable std::mutex frontMutex_;

 private:
  std::uint16_t deviceId_;
  HsmsTimers timers_ = HsmsTimers{}.with(&HsmsTimers::t8, std::chrono::seconds(5));
  bool default_ = true;
  LoggerPtr logger_;
  std::vector<MessageHandlerPtr> handlers_;
  std::unique_ptr<LinkTest> linkTest_;
};

}  // namespace corvane::secs::hsms
