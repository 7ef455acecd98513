// One open SECS-I line with the sessions on it, keyed by device id: it owns the line (Secs1Link),
// routes each whole message the line receives to the session of its device id (a device id
// without one is answered S9F1, event 10003), and ends every session when the line fails or is
// closed. Owned (std::shared_ptr) by the SECS-I link front; its sessions refer to it weakly.
// Messages are routed on the line's process thread; any thread may send or close.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "engine/secs/secs1/secs1_link.h"

namespace corvane::secs::secs1 {

class Secs1Session;

class Secs1Connection : public std::enable_shared_from_this<Secs1Connection> {
 public:
  // Opens `device`; throws SecsException when it cannot be opened.
  static std::shared_ptr<Secs1Connection> open(const std::string& device, int baudRate, const Secs1Settings& settings);
  ~Secs1Connection();
  Secs1Connection(const Secs1Connection&) = delete;
  Secs1Connection& operator=(const Secs1Connection&) = delete;

  const std::string& device() const noexcept { return device_; }
  int baudRate() const noexcept { return baudRate_; }
  bool isOpen() const;
  bool isHost() const { return link_->settings().isHost; }
  void setSettings(const Secs1Settings& settings) { link_->setSettings(settings); }
  // The wire logger shown the line's bytes (the sessions show it their messages).
  void setLogger(LoggerPtr logger) { link_->setLogger(std::move(logger)); }
  // The object that posts the line's events.
  const void* eventSource() const noexcept { return link_.get(); }

  // Creates and registers the session of `deviceId` (replacing and ending an earlier one).
  std::shared_ptr<Secs1Session> createSession(std::uint16_t deviceId);
  std::shared_ptr<Secs1Session> session(std::uint16_t deviceId) const;

  // Sends one message's header fields and body as blocks; throws SecsException.
  void send(const BlockHeader& header, std::span<const std::uint8_t> body) { link_->send(header, body); }
  // What a caller waiting inside a handler on the process thread runs to read its reply; empty
  // on any other thread.
  std::function<void()> replyReader() const;

  // Closes the line and ends every session.
  void close();

 private:
  Secs1Connection(std::string device, int baudRate) : device_(std::move(device)), baudRate_(baudRate) {}
  void route(Secs1Message message);
  void answerUnknownDevice(const Secs1Message& message);
  void endSessions();

  const std::string device_;
  const int baudRate_;
  std::atomic<bool> closing_ = false;
  std::unique_ptr<Secs1Link> link_;
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<Secs1Session>> sessions_;
};

}  // namespace corvane::secs::secs1
