// The active connection front: connects to the equipment's host and port, creates and selects
// the session, and with a reconnection interval keeps trying on its own thread ("HSMS Active
// Reconnection Thread") while it has no session. Creating one turns the process-wide
// ignoreAllTimeouts on (a host that connected sends no S9F9). Owned by the runtime controller;
// connection attempts are serialised by the front's lock, any thread may configure or stop it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/secs/hsms/hsms_front.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::secs::hsms {

class HsmsActiveFront final : public HsmsFront {
 public:
  HsmsActiveFront(std::string host, std::uint16_t port, std::uint16_t deviceId);
  ~HsmsActiveFront() override;

  void initializeConnection() override;
  void disconnect() override;
  std::shared_ptr<HsmsSession> getSessionManager(std::uint16_t deviceId) const override;
  using HsmsFront::getSessionManager;
  void addMessageHandler(const MessageHandlerPtr& handler) override;

  // Above 0 keeps reconnecting (intervals below 2 s wait 2 s); -1 tries once per connect.
  // Accepted only when a host name is set.
  void setRetryInterval(std::chrono::milliseconds interval);

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }

 private:
  bool hasLiveSession() const;
  void attempt();
  void reconnectLoop(std::stop_token token);
  void stopReconnecting();

  const std::string host_;
  const std::uint16_t port_;
  std::mutex attemptMutex_;
  std::shared_ptr<HsmsSession> session_;
  std::shared_ptr<DeviceHandlerTable> portHandlers_ = std::make_shared<DeviceHandlerTable>();
  std::chrono::milliseconds retryInterval_{-1};
  StoppableThread reconnectThread_;
};

}  // namespace corvane::secs::hsms
