// The passive connection front: listens on a port through the port's listener, hands its
// handlers (for its device id) and timers to every accepted connection, limits their number,
// and gives sessions created on them its T3 and link test. Creating one turns the process-wide
// ignoreAllTimeouts off, and for all devices turns allIDsValid on. Owned by the runtime
// controller (std::shared_ptr: it follows bus events weakly); any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/secs/hsms/hsms_front.h"
#include "engine/secs/hsms/hsms_listener.h"
#include "engine/secs/secs_event_handler.h"

namespace corvane::secs::hsms {

class HsmsPassiveFront final : public HsmsFront,
                               public SecsEventListener,
                               public std::enable_shared_from_this<HsmsPassiveFront> {
 public:
  // Port 0 listens on an ephemeral port (see listeningPort()).
  static std::shared_ptr<HsmsPassiveFront> create(std::uint16_t port, std::uint16_t deviceId,
                                                  bool allDevices = false);
  ~HsmsPassiveFront() override;

  void initializeConnection() override;
  void disconnect() override;
  // Also leaves the event bus.
  void destroy() override;
  std::shared_ptr<HsmsSession> getSessionManager(std::uint16_t deviceId) const override;
  using HsmsFront::getSessionManager;
  void addMessageHandler(const MessageHandlerPtr& handler) override;
  void removeMessageHandler(const MessageHandler* handler) override;

  void setConnectionLimit(int limit);
  // The address the port is listened on from the next initializeConnection(); empty (as made),
  // every interface.
  void setAddress(std::string address);
  std::uint16_t listeningPort() const;

  // New sessions on this front's port get its T3; a single-session select restarts the link test.
  void secsEvent(const SecsEvent& event) override;

 private:
  HsmsPassiveFront(std::uint16_t port, std::uint16_t deviceId, bool allDevices);
  std::shared_ptr<HsmsSession> findSession(const void* source) const;

  const std::uint16_t port_;
  const bool allDevices_;
  int connectionLimit_ = 1;
  std::string address_;
  std::shared_ptr<HsmsListener> listener_;
};

}  // namespace corvane::secs::hsms
