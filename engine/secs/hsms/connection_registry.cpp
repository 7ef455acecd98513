/*
 * Keeps shared pointers to the connections in one locked list and scans it for each lookup.
 * Lookups also test isOpen, because a closing connection stays listed until closeConnection calls
 * remove near its end. What a lookup returns shares ownership, so it stays valid after the lock is
 * released.
 */
#include "engine/secs/hsms/connection_registry.h"

#include <memory>

#include "engine/secs/hsms/hsms_connection.h"

namespace corvane::secs::hsms {

ConnectionRegistry& ConnectionRegistry::instance() {
  // Read threads may still use it while the process exits, so it is never destroyed.
  static ConnectionRegistry* const registry = std::make_unique<ConnectionRegistry>().release();
  return *registry;
}

void ConnectionRegistry::add(const std::shared_ptr<HsmsConnection>& connection) {
  const std::lock_guard lock(mutex_);
  connections_.push_back(connection);
}

void ConnectionRegistry::remove(const HsmsConnection* connection) {
  // Locals are destroyed in reverse order, so this pointer, declared before the lock, outlives it;
  // if it is the last owner, the connection's destructor runs without mutex_ held.
  std::shared_ptr<HsmsConnection> removed;  // released outside the lock
  const std::lock_guard lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->get() != connection) continue;
    removed = std::move(*it);
    connections_.erase(it);
    break;
  }
}

std::shared_ptr<HsmsConnection> ConnectionRegistry::find(std::uint16_t port,
                                                         const std::string& id) const {
  const std::lock_guard lock(mutex_);
  for (const auto& connection : connections_) {
    if (connection->getPort() == port && connection->getId() == id && connection->isOpen()) {
      return connection;
    }
  }
  return nullptr;
}

// Returns a copy of the list, so a caller may close connections while walking it, although each
// close calls remove on this registry.
std::vector<std::shared_ptr<HsmsConnection>> ConnectionRegistry::passiveConnections(
    std::uint16_t port) const {
  const std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<HsmsConnection>> found;
  for (const auto& connection : connections_) {
    if (connection->getPort() == port && !connection->isActiveEntity() && connection->isOpen()) {
      found.push_back(connection);
    }
  }
  return found;
}

}  // namespace corvane::secs::hsms
