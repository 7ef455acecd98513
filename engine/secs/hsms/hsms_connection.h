// One HSMS connection over one TCP stream: its read thread, the routing of each received
// message to its session, the select, deselect, linktest and separate rules for single-session
// and general-session use, the sending of control messages, and the closing of the connection
// on protocol errors. It owns its byte channel and session table; while open it is listed in
// the process-wide registry, and its read thread keeps it alive until that thread ends. Any
// thread may send and close; messages are read on the read thread (or by a waiting caller on
// that thread, see requiresPoll).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/secs/hsms/byte_channel.h"
#include "engine/secs/hsms/device_handler_table.h"
#include "engine/secs/hsms/hsms_header.h"
#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/hsms/hsms_timers.h"
#include "engine/secs/hsms/logged_channel.h"
#include "engine/secs/stoppable_thread.h"
#include "engine/secs/transaction.h"

namespace corvane::secs::hsms {

class HsmsConnection final : public std::enable_shared_from_this<HsmsConnection> {
 public:
  static constexpr const char* kPassiveId = "PASSIVE CONNECTION";

  HsmsConnection(std::unique_ptr<ByteChannel> channel, std::uint16_t port, std::string remoteId,
                 bool activeEntity, std::shared_ptr<DeviceHandlerTable> handlers);
  ~HsmsConnection();
  HsmsConnection(const HsmsConnection&) = delete;
  HsmsConnection& operator=(const HsmsConnection&) = delete;

  // Lists the connection in the registry and starts its read thread.
  void start();

  bool isActiveEntity() const { return activeEntity_; }
  std::uint16_t getPort() const { return port_; }
  const std::string& getId() const { return remoteId_; }
  const std::shared_ptr<DeviceHandlerTable>& handlerTable() const { return handlers_; }
  bool isOpen() const { return !closing_; }

  // T6 to T8 time this connection; T3 and the link-test interval belong to its sessions' fronts.
  HsmsTimers timers() const;
  void setTimers(const HsmsTimers& timers);
  // Sees every block read and written, and is the logger of sessions that have none.
  void setLogger(LoggerPtr logger) { channel_->setLogger(std::move(logger)); }
  LoggerPtr logger() const { return channel_->logger(); }

  // Passive connections over this limit (when above 0) are refused.
  void setConnectionLimit(int limit) { connectionLimit_ = limit; }

  bool isSingleSession() const { return singleSession_; }
  // Refused, with event 10007, on a general-session connection with a selected session.
  void setSingleSession(bool on);

  std::shared_ptr<HsmsSession> getSessionManager(std::uint16_t key) const;
  // Every distinct session, in key order.
  std::vector<std::shared_ptr<HsmsSession>> getSessionManagers() const;
  bool hasSessions() const;
  // Whether the connection-limit count must probe this connection: it has a session, or its
  // first message is being handled (a single-session select registers its session only after
  // the Select.rsp is written, and the host that got it may connect again meanwhile).
  bool isEstablished() const { return !firstMessage_ || hasSessions(); }
  // Creates, registers and (on the active side) selects a session.
  std::shared_ptr<HsmsSession> createSession(std::uint16_t deviceId, std::uint16_t sessionId);
  // Registers under `key`; a session that held the key before is ended.
  void addSessionManager(const std::shared_ptr<HsmsSession>& session, std::uint16_t key);

  // One write of a whole frame. An output error closes the connection and throws
  // SecsException("HSMS Communications Failure: " + error).
  void sendMessage(std::span<const std::uint8_t> frame);
  void sendControl(SType type, std::uint8_t status, std::uint32_t systemBytes,
                   std::uint16_t sessionId, bool singleSessionSender);
  // Sends a request that expects a response, entered into the session's open transactions.
  TransactionPtr sendControlRequest(HsmsSession& session, SType type);
  // One Linktest.req with the probe's system bytes; false when it could not be written.
  [[nodiscard]] bool probe();

  void closeConnection();

  // True while the read thread is processing a message: a caller waiting there must read.
  bool requiresPoll() const { return processing_ > 0; }
  // Reads one message when at least its length has arrived and processes it, unless it is a
  // data primary: primaries wait for the read thread, which takes them in arrival order once the
  // message it is processing is done, so the handlers never see them out of order or two at once.
  void pollForMessage();
  bool onReadThread() const { return readThread_.onThisThread(); }

  std::string text() const;

 private:
  friend class HsmsSession;

  void readLoop(std::stop_token token);
  // The next frame: the oldest primary a poller put aside, else one read from the stream.
  std::vector<std::uint8_t> readOne();
  void process(std::vector<std::uint8_t> frame);
  // process, counted in processing_.
  void processCounted(std::vector<std::uint8_t> frame);
  // The oldest primary a poller read, if any.
  std::optional<std::vector<std::uint8_t>> takeDeferredPrimary();
  [[nodiscard]] bool refusedOverLimit(const HsmsHeader& header, std::vector<std::uint8_t>& frame);
  std::shared_ptr<HsmsSession> findOrCreateSession(const HsmsHeader& header,
                                                   const std::vector<std::uint8_t>& frame,
                                                   bool& consumed);
  void afterSingleSessionMessage(const std::shared_ptr<HsmsSession>& session);
  void handleInSession(const std::shared_ptr<HsmsSession>& session, std::vector<std::uint8_t> frame);
  void handleControl(HsmsSession& session, const HsmsHeader& header,
                     const std::vector<std::uint8_t>& frame);
  void singleSessionRules(HsmsSession& session, const HsmsHeader& header,
                          const std::vector<std::uint8_t>& frame, const TransactionPtr& request);
  void generalSessionRules(HsmsSession& session, const HsmsHeader& header,
                           const std::vector<std::uint8_t>& frame, const TransactionPtr& request);
  TransactionPtr findOpenRequest(std::uint32_t systemBytes) const;
  TransactionPtr takeOpenRequest(std::uint32_t systemBytes, SType requestType);
  [[noreturn]] void reject(HsmsSession& session);
  void protocolEvent(const HsmsSession& session, std::int32_t id, const char* name,
                     const std::vector<std::uint8_t>& frame);
  void formatFailure(const HsmsSession& session, const char* text,
                     const std::vector<std::uint8_t>& frame);
  void makeSingleSession();

  std::unique_ptr<LoggedChannel> channel_;
  const std::uint16_t port_;
  const std::string remoteId_;
  const bool activeEntity_;
  std::shared_ptr<DeviceHandlerTable> handlers_;

  mutable std::recursive_mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<HsmsSession>> sessions_;
  HsmsTimers timers_;
  std::atomic<bool> singleSession_ = false;
  std::atomic<bool> selected_ = false;
  std::atomic<int> connectionLimit_ = 0;
  std::atomic<bool> firstMessage_ = true;
  std::atomic<bool> closing_ = false;
  std::atomic<int> processing_ = 0;
  std::mutex readMutex_;
  // Primaries read by a poller, for the read thread; at most kMaxDeferredPrimaries, after which
  // pollers stop reading until the read thread catches up.
  static constexpr std::size_t kMaxDeferredPrimaries = 256;
  std::mutex deferredMutex_;
  std::deque<std::vector<std::uint8_t>> deferredPrimaries_;
  StoppableThread readThread_;
};

}  // namespace corvane::secs::hsms
