/*
 * Opens or reuses the connection to one host and port and keeps one session on it.
 * initializeConnection tries once on the calling thread and, with a positive retry interval, also
 * starts a thread that calls the same attempt method whenever no live session is left.
 * attemptMutex_ serialises the attempts, while frontMutex_ guards session_ and the interval; where
 * both are needed, attemptMutex_ is taken first.
 */
#include "engine/secs/hsms/hsms_active_front.h"

#include <exception>
#include <system_error>

#include <log4cxx/logger.h>

#include "engine/secs/hsms/connection_registry.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::hsms {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSActiveWrapper");
  return instance;
}
constexpr auto kMinimumRetry = std::chrono::seconds(2);
}  // namespace

HsmsActiveFront::HsmsActiveFront(std::string host, std::uint16_t port, std::uint16_t deviceId)
    : HsmsFront(deviceId), host_(std::move(host)), port_(port) {
  MessageSettings::instance().setIgnoreAllTimeouts(true);
}

// The reconnect thread uses `this`, so it is stopped here, before the members it reads are
// destroyed.
HsmsActiveFront::~HsmsActiveFront() { stopReconnecting(); }

bool HsmsActiveFront::hasLiveSession() const {
  const std::lock_guard lock(frontMutex_);
  if (!session_ || !session_->isValid()) return false;
  const auto connection = session_->getConnectionManager();
  return connection && connection->isOpen();
}

// Other device ids are looked up on the connection of the front's own session, because one
// connection can carry several sessions.
std::shared_ptr<HsmsSession> HsmsActiveFront::getSessionManager(std::uint16_t deviceId) const {
  const std::lock_guard lock(frontMutex_);
  if (session_ && session_->getDeviceId() == deviceId) return session_;
  const auto connection = session_ ? session_->getConnectionManager() : nullptr;
  return connection ? connection->getSessionManager(deviceId) : nullptr;
}

void HsmsActiveFront::addMessageHandler(const MessageHandlerPtr& handler) {
  // The port table is shared with the connection, which looks there for handlers when it creates a
  // session for an incoming message.
  portHandlers_->addDeviceId(getDeviceId(), handler);
  HsmsFront::addMessageHandler(handler);
}

void HsmsActiveFront::setRetryInterval(std::chrono::milliseconds interval) {
  if (host_.empty()) return;
  // Waits for a running attempt to end, so the interval does not change in the middle of one.
  const std::lock_guard lock(attemptMutex_);
  const std::lock_guard frontLock(frontMutex_);
  retryInterval_ = interval;
}

void HsmsActiveFront::initializeConnection() {
  std::chrono::milliseconds retry;
  {
    const std::lock_guard lock(frontMutex_);
    retry = retryInterval_;
  }
  if (retry.count() > 0 && !reconnectThread_.running()) {
    reconnectThread_.start("HSMS Active Reconnection Thread",
                           [this](std::stop_token token) { reconnectLoop(token); });
  }
  if (hasLiveSession()) return;
  try {
    // The reconnect thread may be attempting at the same moment; whichever comes second finds the
    // live session under attemptMutex_ and returns.
    attempt();
  } catch (const std::exception&) {
    // Only a negative interval passes the failure on to the caller; with a positive one the thread
    // tries again.
    if (retry.count() < 0) throw;
  }
}

void HsmsActiveFront::attempt() {
  const std::lock_guard lock(attemptMutex_);
  // Checked again under the lock, since another thread may have connected while this one waited
  // for it.
  if (hasLiveSession()) return;
  std::shared_ptr<HsmsSession> session;
  // An open connection to the same port and host is shared; only a session for this device id is
  // added if it has none.
  if (const auto open = ConnectionRegistry::instance().find(port_, host_)) {
    session = open->getSessionManager(getDeviceId());
    if (!session) session = open->createSession(getDeviceId(), kSingleSessionId);
  } else {
    if (HsmsSettings::instance().simulation()) {
      throw SecsException("Session Manager Not Created.  Simulation Mode, no connections.");
    }
    std::unique_ptr<HsmsSocket> socket;
    try {
      socket = HsmsSocket::connect(host_, port_);
    } catch (const std::exception& error) {
      postSecsEvent(this, "HSMSActiveWrapper", SecsEvent::PORT_ERROR,
                    "Cannot connect to \"" + host_ + "\" on port " + std::to_string(port_));
      throw SecsException(std::string("Error creating new session manager:") + error.what());
    }
    auto connection =
        std::make_shared<HsmsConnection>(std::move(socket), port_, host_, true, portHandlers_);
    // The front's timers apply from the first Select.req on, so it is supervised by the T6
    // the configuration asked for.
    applyTimers(*connection);
    connection->setLogger(logger());
    // Started before createSession, which sends the Select.req: the read thread must already be
    // there to take the answer.
    connection->start();
    postSecsEvent(connection.get(), connection->text(), SecsEvent::PORT_INFO, "Successful Open",
                  "Socket Port " + std::to_string(port_) + " Opened to Host " + host_);
    session = connection->createSession(getDeviceId(), kSingleSessionId);
  }
  adoptSession(session);
  // With allIDsValid on, hasHandlersFor is false only while the table is empty, so this fills it
  // with the front's own handlers.
  if (HsmsSettings::instance().allIDsValid() && !portHandlers_->hasHandlersFor(getDeviceId())) {
    for (const auto& handler : handlers()) portHandlers_->addDeviceId(getDeviceId(), handler);
  }
  {
    const std::lock_guard frontLock(frontMutex_);
    session_ = session;
  }
  if (const auto connection = session->getConnectionManager(); connection && session->isSelected()) {
    restartLinkTest(*connection);
  }
  if (!session->isSelected()) LOG4CXX_WARN(textLog(), "Session not selected on " << host_ << ":" << port_);
}

void HsmsActiveFront::reconnectLoop(std::stop_token token) {
  while (!token.stop_requested()) {
    std::chrono::milliseconds interval;
    {
      const std::lock_guard lock(frontMutex_);
      interval = retryInterval_;
    }
    // The interval is read anew each round, so setting it to 0 or below ends the thread after its
    // current sleep.
    if (interval.count() <= 0) return;
    if (!hasLiveSession()) {
      try {
        attempt();
      } catch (const std::exception& error) {
        LOG4CXX_DEBUG(textLog(), "Reconnection failed: " << error.what());
      }
    }
    // An interval of 500 ms sleeps 2 s, one of 10 s sleeps 10 s.
    if (!StoppableThread::sleepFor(token, std::max<std::chrono::milliseconds>(interval, kMinimumRetry))) {
      return;
    }
  }
}

void HsmsActiveFront::stopReconnecting() { reconnectThread_.stop(); }

void HsmsActiveFront::disconnect() {
  stopLinkTest();
  // The thread is stopped before session_ is emptied; otherwise it would find no live session and
  // connect again.
  stopReconnecting();
  std::shared_ptr<HsmsSession> session;
  {
    const std::lock_guard lock(frontMutex_);
    // Moved out under the lock but closed outside it, so code run by the close can still call
    // methods that take frontMutex_.
    session = std::move(session_);
  }
  if (const auto connection = session ? session->getConnectionManager() : nullptr) {
    connection->closeConnection();
  }
}

}  // namespace corvane::secs::hsms
