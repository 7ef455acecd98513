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
#include "engine/secs/secs_link.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::hsms {

class HsmsFront : public SecsLink {
 public:
  ~HsmsFront() override = default;

  bool connect() override;
  // Disconnects, drops the handlers and ends the session.
  void destroy() override;

  // The session for the front's device id (or `deviceId`), null when there is none.
  std::shared_ptr<HsmsSession> getSessionManager() const { return getSessionManager(getDeviceId()); }
  virtual std::shared_ptr<HsmsSession> getSessionManager(std::uint16_t deviceId) const = 0;

  void addMessageHandler(const MessageHandlerPtr& handler) override;
  void removeMessageHandler(const MessageHandler* handler) override;

  std::uint16_t getDeviceId() const override { return deviceId_; }
  void setDeviceId(std::uint16_t id) override { deviceId_ = id; }
  // T3 reaches an existing session at once, T5 to T8 the connections set up afterwards; the
  // link test restarts at the interval (above 0 and below 1 s becomes 1 s; 0 or less stops it).
  void setTimers(const HsmsTimers& timers);
  HsmsTimers timers() const;
  void setDefault(bool on) override;
  // Reaches the current session and the connections set up afterwards.
  void setLogger(LoggerPtr logger) override;
  LoggerPtr logger() const override;

  // The link-test spacing the front applies for an interval.
  static std::chrono::milliseconds linkTestSpacing(std::chrono::milliseconds interval);

 protected:
  explicit HsmsFront(std::uint16_t deviceId) : deviceId_(deviceId) {}

  std::shared_ptr<Session> sessionFor(std::uint16_t deviceId) const override { return getSessionManager(deviceId); }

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
