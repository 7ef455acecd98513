/*
 * Accepts TCP connections on a port and turns each into a started passive HsmsConnection. forPort
 * gives out one shared listener per port, open binds the socket and starts the accept thread, and
 * close undoes both and closes the port's passive connections. The accept thread holds a reference
 * to its listener, so the object outlives the loop. mutex_ guards the socket and the settings,
 * while registryMutex guards the map of listeners.
 */
#include "engine/secs/hsms/hsms_listener.h"

#include <exception>
#include <map>
#include <system_error>

#include <log4cxx/logger.h>

#include "engine/secs/hsms/connection_registry.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/secs_exception.h"

namespace corvane::secs::hsms {

namespace {

log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSSocketListener");
  return instance;
}

std::mutex registryMutex;
// Takes no lock itself; callers hold registryMutex for as long as they use the map.
std::map<std::uint16_t, std::shared_ptr<HsmsListener>>& registry() {
  static std::map<std::uint16_t, std::shared_ptr<HsmsListener>> listeners;
  return listeners;
}

}  // namespace

HsmsListener::~HsmsListener() { acceptThread_.stop(); }

std::shared_ptr<HsmsListener> HsmsListener::forPort(std::uint16_t port) {
  const std::lock_guard lock(registryMutex);
  // operator[] leaves a null slot for a new port, which the next line fills. The map's reference
  // then keeps the listener alive until close removes it.
  auto& slot = registry()[port];
  if (!slot) slot = std::make_shared<HsmsListener>(port);
  return slot;
}

void HsmsListener::setSimulation(bool on) {
  HsmsSettings::instance().setSimulation(on);
  // The listeners are copied out so that registryMutex is not held while sockets and threads are
  // stopped or started.
  std::vector<std::shared_ptr<HsmsListener>> listeners;
  {
    const std::lock_guard lock(registryMutex);
    for (const auto& [port, listener] : registry()) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) {
    if (on) {
      listener->closeSocket();
      continue;
    }
    try {
      listener->open();
    } catch (const std::exception& error) {
      // A port that cannot be opened is logged and the loop goes on, so the remaining listeners
      // still get their turn.
      LOG4CXX_WARN(textLog(), "Listening again failed: " << error.what());
    }
  }
}

void HsmsListener::setConnectionLimit(int limit) {
  const std::lock_guard lock(mutex_);
  connectionLimit_ = limit;
}

void HsmsListener::setAddress(std::string address) {
  const std::lock_guard lock(mutex_);
  address_ = std::move(address);
}

void HsmsListener::setTimers(const HsmsTimers& timers) {
  const std::lock_guard lock(mutex_);
  timers_ = timers;
}

void HsmsListener::setLogger(LoggerPtr logger) {
  const std::lock_guard lock(mutex_);
  logger_ = std::move(logger);
}

std::uint16_t HsmsListener::localPort() const {
  const std::lock_guard lock(mutex_);
  return localPort_;
}

// With a socket already in place, only a missing accept thread is started. A std::system_error
// while binding posts an event and leaves as SecsException, before any thread starts.
void HsmsListener::open() {
  {
    const std::lock_guard lock(mutex_);
    if (!socket_) {
      try {
        socket_ = std::make_unique<TcpListener>(port_, address_);
        localPort_ = socket_->localPort();
      } catch (const std::system_error& error) {
        if (error.code() == asio::error::address_in_use) {
          postSecsEvent(this, "HSMSSocketListener", SecsEvent::PORT_IN_USE_ERROR,
                        "Cannot open port " + std::to_string(port_) + " port is in use", {}, port_);
        } else {
          postSecsEvent(this, "HSMSSocketListener", SecsEvent::PORT_ERROR, "Socket Error");
        }
        throw SecsException(error.what());
      }
    }
  }
  // The socket must be set before this point, because acceptLoop returns at once when it finds
  // none.
  if (!acceptThread_.running()) {
    acceptThread_.start("HSMS Socket Listener on port " + std::to_string(port_),
                        [self = shared_from_this()](std::stop_token token) mutable {
                          self->acceptLoop(token);
                          self.reset();
                        });
  }
}

void HsmsListener::acceptLoop(std::stop_token token) {
  while (!token.stop_requested()) {
    std::unique_ptr<HsmsSocket> accepted;
    TcpListener* listening = nullptr;
    {
      const std::lock_guard lock(mutex_);
      // Only the pointer is taken under the lock, since accept blocks and closeSocket needs mutex_
      // to close the socket and wake it. closeSocket destroys the socket only after stopping the
      // thread.
      listening = socket_.get();
    }
    if (!listening) return;
    try {
      accepted = listening->accept();
    } catch (const std::exception& error) {
      if (token.stop_requested()) return;
      LOG4CXX_ERROR(textLog(), "Accept failed: " << error.what());
      postSecsEvent(this, "HSMSSocketListener", SecsEvent::PORT_ERROR, "Socket Error");
      closeSocket();
      return;
    }
    // A connection accepted just as the stop arrives is dropped here, when its unique_ptr goes out
    // of scope.
    if (token.stop_requested()) return;
    HsmsTimers timers;
    int limit = 0;
    std::uint16_t port = 0;
    LoggerPtr logger;
    {
      // Settings are read afresh for each accepted connection, so a change applies from the next
      // one on and leaves running connections as they are.
      const std::lock_guard lock(mutex_);
      logger = logger_;
      timers = timers_;
      limit = connectionLimit_;
      port = localPort_;
    }
    auto connection = std::make_shared<HsmsConnection>(std::move(accepted), port,
                                                       HsmsConnection::kPassiveId, false, handlers_);
    // Timers, limit and logger go in before start, because the read thread may handle the first
    // message as soon as it runs.
    connection->setTimers(timers);
    connection->setConnectionLimit(limit);
    connection->setLogger(std::move(logger));
    connection->start();
    postSecsEvent(connection.get(), connection->text(), SecsEvent::CONNECTION_ACCEPTED,
                  "Successful Connection", std::string("HSMS Connection"));
  }
}

void HsmsListener::closeSocket() {
  std::unique_ptr<TcpListener> closing;
  // The stop comes first, so the accept that the close wakes ends quietly instead of reporting
  // a socket error for an orderly close.
  acceptThread_.requestStop();
  {
    const std::lock_guard lock(mutex_);
    if (socket_) socket_->close();
  }
  acceptThread_.stop();
  {
    const std::lock_guard lock(mutex_);
    closing = std::move(socket_);
    // Zero marks the listener as not open; close relies on this to skip the connection sweep.
    localPort_ = 0;
  }
}

void HsmsListener::close() {
  std::uint16_t port = 0;
  {
    const std::lock_guard lock(registryMutex);
    const auto it = registry().find(port_);
    // Removes the entry only if it is this listener: after an earlier close, forPort may have put
    // a new one under the same port. The erase drops the map's reference, so the caller needs its
    // own for the steps below.
    if (it != registry().end() && it->second.get() == this) registry().erase(it);
  }
  // Read before closeSocket resets it to 0, as the passive connections are looked up by this port.
  port = localPort();
  closeSocket();
  if (port == 0) return;
  for (const auto& connection : ConnectionRegistry::instance().passiveConnections(port)) {
    connection->closeConnection();
  }
}

}  // namespace corvane::secs::hsms
