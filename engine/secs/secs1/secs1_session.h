// The session of one device id on a SECS-I line: the session machinery every transport shares,
// with messages split into blocks on the line and the multi-block inquiry asked for as the
// multi-block mode says for a serial line. There is no select procedure: the session can send as
// soon as the line is open. Owned (std::shared_ptr) by its connection's session table and by
// whoever uses it; it refers to its connection weakly. Any thread may send; received messages are
// dispatched on the line's process thread, or on the session's executors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/secs/secs1/secs1_block.h"
#include "engine/secs/session.h"

namespace corvane::secs::secs1 {

class Secs1Connection;

class Secs1Session final : public Session {
 public:
  Secs1Session(std::uint16_t deviceId, const std::shared_ptr<Secs1Connection>& connection);

  std::shared_ptr<Secs1Connection> connection() const { return connection_.lock(); }

  // Session
  bool isOpen() const override;
  const void* connectionSource() const override;
  bool getIsHost() const override;
  void writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction) override;
  std::string text() const override;

  // A whole message received for this session.
  void receive(const BlockHeader& header, std::vector<std::uint8_t> body);

  // Blocks a body of `bodySize` bytes takes at `maxBlockLength` (the length byte's value).
  static std::size_t blocksFor(std::size_t bodySize, std::size_t maxBlockLength);

 protected:
  LoggerPtr connectionLogger() const override { return nullptr; }
  bool needsInquiry(SecsMsg& message) override;
  std::function<void()> replyReader() const override;

 private:
  std::weak_ptr<Secs1Connection> connection_;
};

}  // namespace corvane::secs::secs1
