// The process-wide list of open HSMS connections, looked up by port number and remote id (an
// active front reuses an open connection to the same host and port; the passive connection
// limit counts the connections accepted on one port). Locked; any thread. It holds the
// connections while they are open; closing a connection removes it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::secs::hsms {

class HsmsConnection;

class ConnectionRegistry {
 public:
  static ConnectionRegistry& instance();

  void add(const std::shared_ptr<HsmsConnection>& connection);
  void remove(const HsmsConnection* connection);
  std::shared_ptr<HsmsConnection> find(std::uint16_t port, const std::string& id) const;
  std::vector<std::shared_ptr<HsmsConnection>> passiveConnections(std::uint16_t port) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HsmsConnection>> connections_;
};

}  // namespace corvane::secs::hsms
