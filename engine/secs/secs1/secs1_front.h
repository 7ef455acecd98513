// The SECS-I link front: a serial line opened by device name at a baud rate, with the session of
// its device id on it. It carries its T3, handler objects, wire logger and default flag into the
// session it creates, and its line timers (T1, T2, T4), retry limit and duplicate rule into the
// line, also while the line is open. Opening again after the line failed makes a new line and
// session. Creating one sets the process-wide ignoreAllTimeouts to its side, on for a host, as
// the HSMS fronts do. Owned by the runtime controller or the console; any thread; opening is serialised.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/secs/secs1/secs1_connection.h"
#include "engine/secs/secs1/secs1_link.h"
#include "engine/secs/secs1/secs1_session.h"
#include "engine/secs/secs_link.h"

namespace corvane::secs::secs1 {

class Secs1Front final : public SecsLink {
 public:
  static constexpr int kDefaultBaudRate = 19200;

  // A baud rate of 0 or less is the default.
  static int effectiveBaudRate(int baudRate) { return baudRate > 0 ? baudRate : kDefaultBaudRate; }
  Secs1Front(std::string device, int baudRate, std::uint16_t deviceId, Secs1Settings settings);
  ~Secs1Front() override;

  bool connect() override;
  // Opens the line when it is not open; throws SecsException (after a PORT_ERROR event naming this
  // front) when the device cannot be opened.
  void initializeConnection() override;
  void disconnect() override;
  void destroy() override;

  void addMessageHandler(const MessageHandlerPtr& handler) override;
  void removeMessageHandler(const MessageHandler* handler) override;
  std::uint16_t getDeviceId() const override;
  void setDeviceId(std::uint16_t id) override;
  void setDefault(bool on) override;
  void setLogger(LoggerPtr logger) override;
  LoggerPtr logger() const override;

  // Reaches the open session at once.
  void setReplyTimeout(std::chrono::milliseconds t3);
  // Reaches the open line at once (its side, block size and length bound stay as opened).
  void setSettings(const Secs1Settings& settings);

  const std::string& device() const noexcept { return device_; }
  int baudRate() const noexcept { return baudRate_; }
  bool isHost() const;
  // The session of the front's device id, typed.
  std::shared_ptr<Secs1Session> session() const;

 protected:
  std::shared_ptr<Session> sessionFor(std::uint16_t deviceId) const override;

 private:
  const std::string device_;
  const int baudRate_;
  std::mutex openMutex_;
  mutable std::mutex mutex_;
  std::uint16_t deviceId_;
  Secs1Settings settings_;
  std::chrono::milliseconds t3_ = Session::kDefaultT3;
  std::vector<MessageHandlerPtr> handlers_;
  bool default_ = true;
  LoggerPtr logger_;
  std::shared_ptr<Secs1Connection> connection_;
};

}  // namespace corvane::secs::secs1
