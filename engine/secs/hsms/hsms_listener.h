// The listening side of one passive port: the listening socket, its accept thread ("HSMS
// Socket Listener on port " + port), the handler table handed to every accepted connection, the
// timers and connection limit set on each. One per port in a process-wide registry; creating a
// listener for a port that has one replaces and closes the old one. Any thread; the accept
// thread keeps the listener alive while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/secs/hsms/device_handler_table.h"
#include "engine/secs/hsms/hsms_connection.h"
#include "engine/secs/hsms/hsms_socket.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::secs::hsms {

class HsmsListener final : public std::enable_shared_from_this<HsmsListener> {
 public:
  explicit HsmsListener(std::uint16_t port) : port_(port) {}
  ~HsmsListener();

  // The registered listener of `port`, made on first use.
  static std::shared_ptr<HsmsListener> forPort(std::uint16_t port);
  // Sets the process-wide simulation state: on, every listener stops listening (and stays
  // registered); off, each listens again.
  static void setSimulation(bool on);

  // Opens the socket and starts accepting, unless already listening. Port in use: event 20011
  // and SecsException with the cause; another socket error: event 20013 "Socket Error".
  void open();
  // Leaves the registry, stops listening and closes every connection accepted on the port.
  void close();

  const std::shared_ptr<DeviceHandlerTable>& handlerTable() const { return handlers_; }
  void setConnectionLimit(int limit);
  // The address the next open() listens on; empty, every interface.
  void setAddress(std::string address);
  void setTimers(const HsmsTimers& timers);
  void setLogger(LoggerPtr logger);

  // The port listened on (the chosen one when 0 was asked for); 0 while not listening.
  std::uint16_t localPort() const;

 private:
  void acceptLoop(std::stop_token token);
  void closeSocket();

  const std::uint16_t port_;
  mutable std::mutex mutex_;
  std::unique_ptr<TcpListener> socket_;
  std::string address_;
  std::uint16_t localPort_ = 0;
  std::shared_ptr<DeviceHandlerTable> handlers_ = std::make_shared<DeviceHandlerTable>();
  int connectionLimit_ = 1;
  HsmsTimers timers_;
  LoggerPtr logger_;
  StoppableThread acceptThread_;
};

}  // namespace corvane::secs::hsms
