// One HSMS session (one device id and session id on a connection): the session machinery it
// shares with every transport, plus its selection state, the control procedures, the HSMS
// framing of its data messages and the control transactions timed by T6. Owned
// (std::shared_ptr) by its connection's session table and by whoever uses it; it refers to its
// connection weakly. Any thread may send; received messages are dispatched on the read thread,
// or on the session's executors in the multi-threaded model.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/secs/secs_msg.h"
#include "engine/secs/session.h"
#include "engine/secs/transaction.h"
#include "engine/secs/wire_logger.h"

namespace corvane::secs::hsms {

class HsmsConnection;

class HsmsSession final : public Session {
 public:
  HsmsSession(std::uint16_t deviceId, std::uint16_t sessionId);
  ~HsmsSession() override;

  std::shared_ptr<HsmsSession> shared() { return std::static_pointer_cast<HsmsSession>(shared_from_this()); }

  std::uint16_t getSessionId() const { return sessionId_; }
  void setSessionId(std::uint16_t id) { sessionId_ = id; }
  bool isSingleSessionId() const { return sessionId_ == 0xFFFF; }

  bool isSelected() const { return selected_; }
  void setSelected(bool on) { selected_ = on; }
  std::uint8_t selectResponse() const { return selectResponse_; }
  void setSelectResponse(std::uint8_t status) { selectResponse_ = status; }
  int deselectReason() const { return deselectReason_; }
  void setDeselectReason(int status) { deselectReason_ = status; }

  void attach(const std::shared_ptr<HsmsConnection>& connection) {
    const std::lock_guard lock(linkMutex_);
    connection_ = connection;
  }
  std::shared_ptr<HsmsConnection> getConnectionManager() const {
    const std::lock_guard lock(linkMutex_);
    return connection_.lock();
  }

  // Session
  bool isOpen() const override;
  const void* connectionSource() const override { return getConnectionManager().get(); }
  // The connection's active flag: this side opened the connection and is the host.
  bool getIsHost() const override;
  std::string refusal() const override;
  // Refuses an unselected session.
  void writeDataMessage(const SecsMsgPtr& message, const TransactionPtr& transaction) override;
  std::string text() const override;

  // Control procedures.
  [[nodiscard]] bool selectSession();
  void deSelectSession();
  void separateSession();
  void breakConnection();

  // A received data message (its raw bytes, header first).
  void receive(std::vector<std::uint8_t> raw);

 protected:
  LoggerPtr connectionLogger() const override;
  // HSMS sends every message as one block, so only the mode that inquires always applies.
  bool needsInquiry(SecsMsg& message) override;
  std::function<void()> replyReader() const override;
  void checkControlTimeout(const TransactionPtr& transaction, Transaction::Clock::time_point now) override;
  std::chrono::milliseconds controlTimeout() const override;
  // Separate.req or Deselect.req for a selected session.
  void announceEnd() override;

 private:
  void controlTimedOut(const TransactionPtr& transaction);

  std::atomic<std::uint16_t> sessionId_;
  std::atomic<bool> selected_ = false;
  std::atomic<std::uint8_t> selectResponse_ = 0;
  std::atomic<int> deselectReason_ = 0;
  // A plain lock rather than atomic smart pointers: libstdc++'s atomic weak_ptr is not visible
  // to ThreadSanitizer as synchronisation, and these are read rarely.
  mutable std::mutex linkMutex_;
  std::weak_ptr<HsmsConnection> connection_;
  std::mutex sendMutex_;
};

}  // namespace corvane::secs::hsms
