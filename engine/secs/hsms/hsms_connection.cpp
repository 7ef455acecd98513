/*
 * Runs one HSMS connection: a read thread takes frames from the byte channel, finds or creates the
 * session each is addressed to, and applies the single-session or general-session control rules
 * before data goes on to that session. Requests sent from here wait in a session's table until the
 * read thread, or a thread polling while it waits, matches the answer by system bytes. Failures
 * travel as exceptions: communications failures and deselects end the read loop and close the
 * connection, while a plain SecsException is reported and reading goes on. Call start() only once
 * a shared_ptr owns the object, because shared_from_this() is used throughout.
 */
#include "engine/secs/hsms/hsms_connection.h"

#include <exception>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include <log4cxx/logger.h>

#include "engine/common/platform.h"
#include "engine/common/scope_exit.h"
#include "engine/secs/hsms/connection_registry.h"
#include "engine/secs/hsms/frame_reader.h"
#include "engine/secs/hsms/hsms_exceptions.h"
#include "engine/secs/hsms/hsms_settings.h"
#include "engine/secs/message_settings.h"
#include "engine/secs/secs_event.h"
#include "engine/secs/system_bytes.h"

namespace corvane::secs::hsms {

namespace {

// The logger is a function-local static, so it is created on first use and that creation is
// thread-safe.
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSConnectionManager");
  return instance;
}

// Fixed system bytes for probe(). No transaction is registered for them, so an answer finds no
// open request; under singleSessionRules that only posts an event and leaves the connection open.
constexpr std::uint32_t kProbeSystemBytes = 0x0000FFFF;
// How long refusedOverLimit waits after a probe for a dead connection to show itself. The wait is
// spent once per established connection, on the new connection's reading thread.
constexpr auto kProbePause = std::chrono::milliseconds(100);
constexpr const char* kRejectText = "Reject Request - Closing Connection in HSMS-SS";

// Selects the messages whose system bytes refer to a request sent from this side. REJECT_REQ
// belongs here despite its name, because it carries the system bytes of the message it rejects.
bool isResponseType(std::uint8_t sType) {
  return sType == static_cast<std::uint8_t>(SType::SELECT_RES) ||
         sType == static_cast<std::uint8_t>(SType::DESELECT_RES) ||
         sType == static_cast<std::uint8_t>(SType::LINKTEST_RES) ||
         sType == static_cast<std::uint8_t>(SType::REJECT_REQ);
}

}  // namespace

// Takes ownership of the channel and wraps it for logging. A null handler table is replaced by an
// empty one, so the routing code can use handlers_ without a check.
HsmsConnection::HsmsConnection(std::unique_ptr<ByteChannel> channel, std::uint16_t port,
                               std::string remoteId, bool activeEntity,
                               std::shared_ptr<DeviceHandlerTable> handlers)
    : channel_(std::make_unique<LoggedChannel>(std::move(channel))),
      port_(port),
      remoteId_(std::move(remoteId)),
      activeEntity_(activeEntity),
      handlers_(handlers ? std::move(handlers) : std::make_shared<DeviceHandlerTable>()) {}

// The thread function holds a shared_ptr to this object until it has closed the connection, so a
// running read loop keeps the destructor from being reached.
HsmsConnection::~HsmsConnection() { readThread_.stop(); }

std::string HsmsConnection::text() const {
  return "HSMSConnectionManager port " + std::to_string(port_) + " " + remoteId_;
}

void HsmsConnection::start() {
  // A large message and the copies made while handling it must not keep the process at its
  // peak size once they are gone.
  platform::returnLargeBlocksToTheSystem();
  // Registered before reading begins, because refusedOverLimit expects to find this connection in
  // the registry when the first message arrives.
  ConnectionRegistry::instance().add(shared_from_this());
  // The read thread keeps the connection alive until it has closed it.
  readThread_.start("HSMSConnectionManager:Message Read Thread",
                    [self = shared_from_this()](std::stop_token token) mutable {
                      // The loop only returns; it does not close. Closing here, after it, covers
                      // its exits in one place, and the reference is given up last because
                      // closeConnection still uses the members.
                      self->readLoop(token);
                      self->closeConnection();
                      self.reset();
                    });
}

HsmsTimers HsmsConnection::timers() const {
  const std::lock_guard lock(mutex_);
  return timers_;
}

void HsmsConnection::setTimers(const HsmsTimers& timers) {
  const std::lock_guard lock(mutex_);
  timers_ = timers;
  // A peer that takes no byte for T8 has stalled in the other direction too.
  if (channel_) channel_->setWriteTimeout(timers.t8);
}

// ---- sessions ----

std::shared_ptr<HsmsSession> HsmsConnection::getSessionManager(std::uint16_t key) const {
  const std::lock_guard lock(mutex_);
  const auto it = sessions_.find(key);
  return it == sessions_.end() ? nullptr : it->second;
}

// One session can stand under several keys, for instance its device id, kSingleSessionId and
// 0x7FFF, so the map is reduced to distinct sessions. The result holds its own references, which
// lets callers work on the sessions after the lock is released.
std::vector<std::shared_ptr<HsmsSession>> HsmsConnection::getSessionManagers() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<HsmsSession>> distinct;
  for (const auto& [key, session] : sessions_) {
    if (std::find(distinct.begin(), distinct.end(), session) == distinct.end()) {
      distinct.push_back(session);
    }
  }
  return distinct;
}

bool HsmsConnection::hasSessions() const {
  const std::lock_guard lock(mutex_);
  return !sessions_.empty();
}

// Puts the session under the key and ends the one it displaces, but only if that one is no longer
// reachable under another key. Adding the same session to the same key again changes nothing in
// the map. This method takes mutex_ itself, and endSession runs after the lock is released.
void HsmsConnection::addSessionManager(const std::shared_ptr<HsmsSession>& session,
                                       std::uint16_t key) {
  std::shared_ptr<HsmsSession> replaced;
  {
    const std::lock_guard lock(mutex_);
    session->attach(shared_from_this());
    auto& slot = sessions_[key];
    if (slot != session) replaced = std::exchange(slot, session);
  }
  bool stillRegistered = false;
  if (replaced) {
    const std::lock_guard lock(mutex_);
    // Example: session A stands under 5 and 0x7FFF, and B is stored under 0x7FFF. A is displaced
    // there but still found under 5, so it lives on; storing B under 5 as well then ends A.
    for (const auto& [k, s] : sessions_) stillRegistered = stillRegistered || s == replaced;
  }
  if (replaced && !stillRegistered) replaced->endSession();
}

// Switches to single-session mode unless a selected session with an ordinary session id exists,
// since that one was selected under the general rules. A refusal is only reported as an event, so
// callers must read singleSession_ afterwards to learn the outcome. The event is posted outside
// the lock.
void HsmsConnection::makeSingleSession() {
  bool refused = false;
  {
    const std::lock_guard lock(mutex_);
    if (!singleSession_) {
      for (const auto& [key, session] : sessions_) {
        refused = refused || (session->isSelected() && !session->isSingleSessionId());
      }
    }
    if (!refused) singleSession_ = true;
  }
  if (refused) {
    postSecsEvent(this, text(), SecsEvent::CANNOT_CHANGE_TO_SS, "Cannot convert to Single Session",
                  std::string("Connection is already General Session"));
  }
}

void HsmsConnection::setSingleSession(bool on) {
  if (on) {
    makeSingleSession();
  } else {
    // Only the flag is cleared; sessions already registered keep their keys and their state.
    singleSession_ = false;
  }
}

// Creates and registers a session for a device and, on the active side, selects it. Example on an
// empty connection with sessionId kSingleSessionId: device 5 turns single-session mode on, is
// stored under 5 and kSingleSessionId, and sends a select. Device 6 added afterwards finds a
// session present, is marked selected at once and sends none, because one select covers the whole
// single-session connection.
std::shared_ptr<HsmsSession> HsmsConnection::createSession(std::uint16_t deviceId,
                                                           std::uint16_t sessionId) {
  auto session = std::make_shared<HsmsSession>(deviceId, sessionId);
  session->setValid(true);
  bool onlySession = false;
  {
    const std::lock_guard lock(mutex_);
    if (sessionId == kSingleSessionId && sessions_.empty()) singleSession_ = true;
    if (singleSession_ && !sessions_.empty()) session->setSelected(true);
    // Also true when the only entry is this device's own, which the new session is about to
    // replace; it then takes over the kSingleSessionId entry too.
    onlySession = sessions_.empty() || (sessions_.size() == 1 && sessions_.count(deviceId));
  }
  addSessionManager(session, deviceId);
  if (onlySession && sessionId == kSingleSessionId) {
    addSessionManager(session, kSingleSessionId);
    singleSession_ = true;
  }
  // The outcome reaches the owner as the session's state and its SECS events.
  if (activeEntity_ && !session->isSelected()) (void)session->selectSession();
  return session;
}

// ---- writing ----

void HsmsConnection::sendMessage(std::span<const std::uint8_t> frame) {
  try {
    channel_->write(frame);
  } catch (const std::exception& error) {
    // The read thread sees the end of the stream and closes the connection; closing here
    // could run listeners under the sender's locks.
    channel_->shutdown();
    throw SecsException(std::string("HSMS Communications Failure: ") + error.what());
  }
}

// Builds and sends a control message that is not tracked; answers use it directly, requests go
// through sendControlRequest. controlSessionId chooses the session id in the header from the
// message type, the sender and the connection's mode.
void HsmsConnection::sendControl(SType type, std::uint8_t status, std::uint32_t systemBytes,
                                 std::uint16_t sessionId, bool singleSessionSender) {
  const auto frame = encodeControlMessage(
      type, status, systemBytes,
      controlSessionId(type, sessionId, singleSessionSender, singleSession_));
  sendMessage(frame);
}

// Sends a control request and returns its open transaction, which the matching answer later
// finishes. If sending throws, the transaction is taken out again and finished as CANNOT_SEND, and
// the exception still reaches the caller.
TransactionPtr HsmsConnection::sendControlRequest(HsmsSession& session, SType type) {
  const auto systemBytes = getUniqueSystemBytes();
  // The transaction keeps the id that sendControl will put in the header, computed from the same
  // inputs. handleControl compares the answer's session id with it, so the two calculations must
  // stay the same.
  const auto sessionId =
      controlSessionId(type, session.getSessionId(), session.isSingleSessionId(), singleSession_);
  auto request = std::make_shared<Transaction>(
      systemBytes, static_cast<std::uint8_t>(type), sessionId,
      std::string(to_string(type)) + " system bytes " + std::to_string(systemBytes));
  // Linktest belongs to the connection's single-session entry when there is one.
  auto owner = type == SType::LINKTEST_REQ ? getSessionManager(kSingleSessionId) : nullptr;
  auto& table = owner ? owner->getWaitingMessages() : session.getWaitingMessages();
  const std::lock_guard lock(mutex_);
  request->markSent();
  // Entered before the write, because the answer can be read by another thread as soon as the
  // bytes are out, and an answer without an entry counts as unexpected.
  table.add(request);
  {
    const common::ScopeFailure unsent([&] {
      table.remove(*request);
      request->finish(TransactionStatus::CANNOT_SEND, nullptr);
    });
    sendControl(type, 0, systemBytes, session.getSessionId(), session.isSingleSessionId());
  }
  return request;
}

// Tests whether the peer can still be written to. It goes straight to the channel instead of
// through sendMessage, so a failure comes back as false and the caller decides about closing. True
// only means the write succeeded, not that the peer answered.
bool HsmsConnection::probe() {
  try {
    channel_->write(encodeControlMessage(SType::LINKTEST_REQ, 0, kProbeSystemBytes, kSingleSessionId));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- closing ----

void HsmsConnection::closeConnection() {
  if (closing_.exchange(true)) return;
  LOG4CXX_INFO(textLog(), "Closing Connection (set to debug level to see backtrace) " << text());
  postSecsEvent(this, text(), SecsEvent::CONNECTION_CLOSING, "Closing Connection");
  std::vector<std::shared_ptr<HsmsSession>> ending;
  {
    const std::lock_guard lock(mutex_);
    // Moves one entry out of the map and notes its session once, even if it was stored under
    // several keys. Without the check a session would be ended and reported once per key.
    auto takeKey = [&](std::uint16_t key) {
      const auto it = sessions_.find(key);
      if (it == sessions_.end()) return;
      if (std::find(ending.begin(), ending.end(), it->second) == ending.end()) {
        ending.push_back(it->second);
      }
      sessions_.erase(it);
    };
    takeKey(kSingleSessionId);
    takeKey(0x7FFF);
    while (!sessions_.empty()) takeKey(sessions_.begin()->first);
  }
  // Done on the collected list without mutex_, since ending a session and posting events can lead
  // back into methods that take it.
  for (const auto& session : ending) {
    postSecsEvent(session.get(), session->text(), SecsEvent::CONNECTION_DROPPED,
                  "Connection Closing - Ending Session");
    session->endSession(false);
  }
  // Wakes a reader blocked in readFrame or waitReadable. closing_ is already set, so readLoop
  // leaves without reporting a port error for a close made on this side.
  channel_->shutdown();
  // The registry's reference goes away here, so a caller needs its own reference to keep using the
  // connection.
  ConnectionRegistry::instance().remove(this);
  postSecsEvent(this, text(), SecsEvent::PORT_INFO, "Close Complete",
                "Socket Port " + std::to_string(port_), 1);
}

// ---- reading ----

std::vector<std::uint8_t> HsmsConnection::readOne() {
  const std::lock_guard lock(readMutex_);
  // A primary a poller read came before anything still in the stream.
  if (auto deferred = takeDeferredPrimary()) return std::move(*deferred);
  // Limits are fetched for each frame, so changed settings apply from the next frame on.
  FrameLimits limits;
  limits.maxMessageLength = HsmsSettings::instance().maxMessageLength();
  limits.t8 = timers().t8;
  return readFrame(*channel_, limits, {this, text()});
}

// Reads and processes frames until a stop, a close or a fatal failure. Returning is the signal to
// close, which start() does after the loop. The specific exceptions are caught before
// SecsException, because they end the connection while a plain SecsException only gives a warning.
void HsmsConnection::readLoop(std::stop_token token) {
  while (!token.stop_requested() && !closing_) {
    try {
      // T7 limits how long an accepted connection may stay unselected without sending. Once
      // selected_ is set this wait is skipped and readFrame waits for the first byte without
      // limit.
      if (!activeEntity_ && !selected_) {
        const auto t7 = timers().t7;
        if (!channel_->waitReadable(t7)) {
          if (closing_) return;
          postSecsEvent(this, text(), SecsEvent::T7_TIMEOUT_ERROR, "T7 Timeout");
          LOG4CXX_INFO(textLog(), "T7 Timeout - Closing Connection");
          return;
        }
      }
      processCounted(readOne());
    } catch (const SecsCommunicationsFailureException& error) {
      if (closing_) return;
      postSecsEvent(this, text(), SecsEvent::PORT_ERROR,
                    "SECS Communications Failure Exception.  Closing connection.",
                    std::make_exception_ptr(error));
      return;
    } catch (const SecsHSMSDeselectException& error) {
      if (closing_) return;
      postSecsEvent(this, text(), SecsEvent::PORT_ERROR,
                    "SECS Communications Failure Exception.  Closing connection.",
                    std::make_exception_ptr(error));
      return;
    } catch (const SecsException& error) {
      LOG4CXX_WARN(textLog(), "SECS Exception. " << error.what());
      postSecsEvent(this, text(), SecsEvent::WARNING, "SECS Exception.",
                    std::make_exception_ptr(error));
    } catch (const std::exception& error) {
      if (closing_) return;
      postSecsEvent(this, text(), SecsEvent::PORT_ERROR,
                    "IO Communications Failure Exception.  Closing connection.",
                    std::make_exception_ptr(error));
      return;
    }
  }
}

// Keeps processing_ raised while a frame is handled; the scope guard lowers it also when process
// throws.
void HsmsConnection::processCounted(std::vector<std::uint8_t> frame) {
  ++processing_;
  const common::ScopeExit processed([this] { --processing_; });
  process(std::move(frame));
}

std::optional<std::vector<std::uint8_t>> HsmsConnection::takeDeferredPrimary() {
  const std::lock_guard lock(deferredMutex_);
  if (deferredPrimaries_.empty()) return std::nullopt;
  auto frame = std::move(deferredPrimaries_.front());
  deferredPrimaries_.pop_front();
  return frame;
}

// Lets a thread that waits for an answer read one frame itself, so the answer arrives even if the
// read thread is busy in a handler. Answers and control messages are processed here at once;
// primaries are queued for the read thread. It returns without reading when no complete length
// field is there or another thread is reading.
void HsmsConnection::pollForMessage() {
  if (closing_ || channel_->available() < kLengthSize) return;
  std::vector<std::uint8_t> frame;
  try {
    std::unique_lock lock(readMutex_, std::try_to_lock);
    // The byte count is checked again under the lock, since another reader may have taken the
    // bytes after the first check; readFrame would then wait without limit for a first byte.
    if (!lock.owns_lock() || channel_->available() < kLengthSize) return;
    {
      const std::lock_guard deferred(deferredMutex_);
      // With the queue full the bytes stay in the channel, so the queue cannot grow beyond
      // kMaxDeferredPrimaries. This has to be checked before reading, because a frame once read
      // cannot be put back.
      if (deferredPrimaries_.size() >= kMaxDeferredPrimaries) return;
    }
    FrameLimits limits;
    limits.maxMessageLength = HsmsSettings::instance().maxMessageLength();
    limits.t8 = timers().t8;
    frame = readFrame(*channel_, limits, {this, text()});
    const auto header = HsmsHeader::decode(frame);
    // An odd function is a primary: S1F13 is queued, while its reply S1F14 goes on to be
    // processed. Running a primary's handler here would nest it inside the code that is waiting.
    if (!header.isControl() && header.function() % 2 == 1) {
      // Taken while the stream is still locked, so no later primary can overtake it.
      const std::lock_guard deferred(deferredMutex_);
      deferredPrimaries_.push_back(std::move(frame));
      return;
    }
  } catch (const std::exception& error) {
    LOG4CXX_WARN(textLog(), "Read while waiting failed: " << error.what());
    // A failed read may have stopped in the middle of a frame, so the position of the next one is
    // unknown and the connection cannot go on.
    closeConnection();
    return;
  }
  // From here the read lock is released. Failures get the same outcome as in readLoop, except that
  // the connection must be closed directly, as no loop is there to return from.
  ++processing_;
  try {
    process(std::move(frame));
  } catch (const SecsCommunicationsFailureException& error) {
    postSecsEvent(this, text(), SecsEvent::PORT_ERROR,
                  "SECS Communications Failure Exception.  Closing connection.",
                  std::make_exception_ptr(error));
    closeConnection();
  } catch (const SecsHSMSDeselectException& error) {
    postSecsEvent(this, text(), SecsEvent::PORT_ERROR,
                  "SECS Communications Failure Exception.  Closing connection.",
                  std::make_exception_ptr(error));
    closeConnection();
  } catch (const std::exception& error) {
    LOG4CXX_WARN(textLog(), "SECS Exception. " << error.what());
    postSecsEvent(this, text(), SecsEvent::WARNING, "SECS Exception.",
                  std::make_exception_ptr(error));
  }
  --processing_;
}

// ---- routing ----

void HsmsConnection::process(std::vector<std::uint8_t> frame) {
  const auto header = HsmsHeader::decode(frame);
  if (!activeEntity_ && firstMessage_.exchange(false) && refusedOverLimit(header, frame)) return;
  bool consumed = false;
  const auto session = findOrCreateSession(header, frame, consumed);
  if (consumed) return;
  handleInSession(session, std::move(frame));
  // singleSession_ is read after handling, because the select request just handled may have
  // switched it on.
  if (singleSession_ && header.sessionId == kSingleSessionId) afterSingleSessionMessage(session);
}

// Counts the live connections accepted on this port, this one included, and refuses this one when
// there are too many. Example with limit 1: an older live connection gives 2, which is refused; if
// the older one fails its probe it is closed, the count is 1 and this one stays. A limit of 0 or
// below means no limit.
bool HsmsConnection::refusedOverLimit(const HsmsHeader& header, std::vector<std::uint8_t>& frame) {
  const int limit = connectionLimit_;
  if (limit <= 0) return false;
  int live = 0;
  for (const auto& other : ConnectionRegistry::instance().passiveConnections(port_)) {
    if (other.get() == this) {
      ++live;
      continue;
    }
    // Connections not yet established count as live without a probe.
    if (other->isEstablished()) {
      if (!other->probe()) {
        other->closeConnection();
        continue;
      }
      std::this_thread::sleep_for(kProbePause);
      // The first write to a vanished peer often still succeeds and the error comes back shortly
      // after, so the connection's state is looked at again after the pause.
      if (!other->isOpen()) continue;
    }
    ++live;
  }
  if (live <= limit) return false;
  LOG4CXX_WARN(textLog(), "Connection attempt over the limit of " << limit << " on port " << port_);
  postSecsEvent(this, text(), SecsEvent::TOO_MANY_CONNECTIONS, "Connections Exhausted",
                "Too many connections already.  Maximum Number is " + std::to_string(limit));
  // This session exists only to answer the first message and is never put into sessions_. Its
  // preset select response makes the control rules send a refusal status, unless the process-wide
  // default response is non-zero, which takes precedence.
  auto temporary = std::make_shared<HsmsSession>(header.sessionId, header.sessionId);
  temporary->attach(shared_from_this());
  temporary->setSelectResponse(header.sessionId == kSingleSessionId
                                   ? static_cast<std::uint8_t>(SelectStatus::COMMUNICATION_ALREADY_ACTIVE)
                                   : static_cast<std::uint8_t>(SelectStatus::CONNECTION_EXHAUST));
  try {
    handleInSession(temporary, std::move(frame));
  } catch (const SecsException& error) {
    LOG4CXX_DEBUG(textLog(), "Refused connection: " << error.what());
  }
  closeConnection();
  return true;
}

// Returns the session a frame belongs to, creating one if none is registered. A new session is
// stored only when handlers exist for its device id; otherwise it serves this frame alone unless
// afterSingleSessionMessage stores it.
std::shared_ptr<HsmsSession> HsmsConnection::findOrCreateSession(
    const HsmsHeader& header, const std::vector<std::uint8_t>& frame, bool& consumed) {
  const std::uint16_t id = header.sessionId;
  std::shared_ptr<HsmsSession> session;
  std::shared_ptr<HsmsSession> singleEntry;
  bool anySelected = false;
  {
    const std::lock_guard lock(mutex_);
    const auto find = [&](std::uint16_t key) {
      const auto it = sessions_.find(key);
      return it == sessions_.end() ? nullptr : it->second;
    };
    if (singleSession_) {
      // In single-session mode the top bit is not part of the device id: 0x8005 finds the session
      // stored under 5. An id of 0xFFFF becomes 0x7FFF, which is why sessions are also stored
      // under that key.
      session = find(id & 0x7FFF);
      if (!session && id == kSingleSessionId) session = find(kSingleSessionId);
    } else {
      session = find(id);
    }
    singleEntry = find(kSingleSessionId);
    for (const auto& [key, s] : sessions_) anySelected = anySelected || s->isSelected();
  }
  if (session) return session;

  const std::uint16_t deviceId = singleSession_ ? static_cast<std::uint16_t>(id & 0x7FFF) : id;
  session = std::make_shared<HsmsSession>(deviceId, singleSession_ ? kSingleSessionId : id);
  session->attach(shared_from_this());
  // A device that turns up after the select inherits the connection's selected state, as no
  // further select is sent for it.
  if (singleEntry) session->setSelected(singleEntry->isSelected());
  auto handlers = handlers_->getMessageHandlersForId(deviceId);
  if (!handlers.empty()) {
    session->setMessageHandlers(std::move(handlers));
    session->setDefault();
    session->setValid(true);
    addSessionManager(session, deviceId);
  } else if (!header.isControl() && (anySelected || id != kSingleSessionId)) {
    postSecsEvent(this, text(), SecsEvent::INVALID_DEVICE_ID_WARNING, "Invalid Device ID", frame);
    consumed = true;
    // Stream 9 carries error reports, so no S9F1 is sent in reply to one; otherwise two sides
    // could answer each other's errors endlessly. A handler whose invalidDeviceId returns true has
    // dealt with the message and suppresses the S9F1.
    if (singleSession_ && header.stream() != 9) {
      const auto handler = MessageSettings::instance().unrecoverableErrorHandler();
      if (!(handler && handler->invalidDeviceId(session.get(), frame))) {
        auto s9 = SecsMsg::makeS9(1, *SecsMsg::createMsg(header.stream(), header.function(),
                                                          {frame.begin(), frame.end()}, session));
        try {
          session->writeDataMessage(s9, nullptr);
        } catch (const SecsException& error) {
          LOG4CXX_INFO(textLog(), "S9F1 not sent: " << error.what());
        }
      }
    }
  }
  if (singleSession_) {
    postSecsEvent(session.get(), session->text(), SecsEvent::SESSION_CREATED, "Valid Session",
                  "New Session for ID " + std::to_string(id));
  }
  return session;
}

// Completes the setup after a message under kSingleSessionId. If nothing is registered yet, the
// session that handled it becomes the single-session entry. On the passive side a selected session
// then brings up selected sessions for the device ids in the handler table, so their data messages
// find a session without a select of their own.
void HsmsConnection::afterSingleSessionMessage(const std::shared_ptr<HsmsSession>& session) {
  if (!hasSessions()) {
    addSessionManager(session, kSingleSessionId);
    session->setValid(true);
  }
  if (!session->isValid()) return;
  // Lookups mask the id with 0x7FFF, so the session needs this key to be found directly by the
  // next message with id 0xFFFF.
  addSessionManager(session, 0x7FFF);
  bool anySelected = false;
  for (const auto& s : getSessionManagers()) anySelected = anySelected || s->isSelected();
  if (!anySelected) {
    for (const auto& s : getSessionManagers()) {
      if (s->isSingleSessionId()) s->setSelected(true);
    }
  }
  if (activeEntity_ || !session->isSelected()) return;
  for (const auto deviceId : handlers_->deviceIds()) {
    // This runs after each such message, linktests included, so devices that already have a
    // session are skipped.
    if (getSessionManager(deviceId)) continue;
    auto created = std::make_shared<HsmsSession>(deviceId, kSingleSessionId);
    created->setMessageHandlers(handlers_->getMessageHandlersForId(deviceId));
    created->setSelected(true);
    created->setDefault();
    created->setValid(true);
    addSessionManager(created, deviceId);
    postSecsEvent(created.get(), created->text(), SecsEvent::SESSION_CREATED, "Valid Session",
                  "New Session for ID " + std::to_string(deviceId));
  }
}

// Checks the protocol type, hands control messages to the control rules and lets data through only
// to a valid, selected session. reject() throws, so the code after it is not reached.
void HsmsConnection::handleInSession(const std::shared_ptr<HsmsSession>& session,
                                     std::vector<std::uint8_t> frame) {
  const auto header = HsmsHeader::decode(frame);
  if (header.pType != 0) {
    LOG4CXX_ERROR(textLog(), "Error: HSMS_ERROR_INVALID_PROTOCOL -- Not a SECSII message");
    reject(*session);
  }
  if (header.isControl()) {
    handleControl(*session, header, frame);
    return;
  }
  if (!session->isValid()) {
    postSecsEvent(this, text(), SecsEvent::INVALID_DEVICE_ID_WARNING, "Invalid Device ID", frame);
    return;
  }
  // In single-session mode a data message counts as proof of selection: the session is marked
  // selected instead of rejected. Setting selected_ also ends the T7 wait in readLoop.
  if (!session->isSelected() && singleSession_) {
    session->setSelected(true);
    session->setSessionId(kSingleSessionId);
    selected_ = true;
    LOG4CXX_INFO(textLog(), "Valid HSMS-SS Session, Continuing ...");
  }
  if (!session->isSelected()) {
    postSecsEvent(session.get(), session->text(), SecsEvent::HSMS_SESSION_NOT_SELECTED,
                  "HSMS Protocol Failure", frame);
    reject(*session);
  }
  session->receive(std::move(frame));
}

// ---- control messages ----

TransactionPtr HsmsConnection::findOpenRequest(std::uint32_t systemBytes) const {
  for (const auto& session : getSessionManagers()) {
    if (auto found = session->getWaitingMessages().find(systemBytes); found && found->isControl()) {
      return found;
    }
  }
  return nullptr;
}

// Removes and returns the request only if its type fits, in a single step on the table, so one
// request is finished by one answer and a repeated answer finds nothing. A wrong type leaves the
// request open.
TransactionPtr HsmsConnection::takeOpenRequest(std::uint32_t systemBytes, SType requestType) {
  for (const auto& session : getSessionManagers()) {
    auto taken = session->getWaitingMessages().takeIf(systemBytes, [&](const Transaction& t) {
      return t.isControl() && t.controlType() == static_cast<std::uint8_t>(requestType);
    });
    if (taken) return taken;
  }
  return nullptr;
}

// Never returns: the exception passes through handleControl and makes the reader close the
// connection. Several switch cases below end with this call and rely on it not to fall through.
void HsmsConnection::reject(HsmsSession& session) {
  session.setSelected(false);
  throw SecsCommunicationsFailureException(kRejectText);
}

void HsmsConnection::protocolEvent(const HsmsSession& session, std::int32_t id, const char* name,
                                   const std::vector<std::uint8_t>& frame) {
  postSecsEvent(&session, session.text(), id, name, frame);
}

// Like reject this always throws, but it reports a format error first and leaves the session's
// selected state alone.
void HsmsConnection::formatFailure(const HsmsSession& session, const char* eventText,
                                   const std::vector<std::uint8_t>& frame) {
  postSecsEvent(&session, session.text(), SecsEvent::HSMS_MSG_FORMAT_ERROR, eventText, frame);
  throw SecsCommunicationsFailureException(eventText);
}

// Checks an answer against the request it names, then applies the rules chosen by the message's
// own session id, not by the connection's mode. A deselect ends the session's open transactions
// before it is passed on; communications failures pass unchanged.
void HsmsConnection::handleControl(HsmsSession& session, const HsmsHeader& header,
                                   const std::vector<std::uint8_t>& frame) {
  // Stays null for requests from the peer, whose system bytes are the peer's own and could equal
  // those of an open request here by chance.
  const auto request = isResponseType(header.sType) ? findOpenRequest(header.systemBytes) : nullptr;
  if (request && request->controlSessionId() != header.sessionId) {
    LOG4CXX_ERROR(textLog(), "Session IDs do not match: sent " << request->controlSessionId()
                                                             << ", received " << header.sessionId);
    postSecsEvent(&session, session.text(), SecsEvent::HSMS_MSG_FORMAT_ERROR,
                  "Session IDs do not match", frame);
    session.setValid(false);
    throw SecsCommunicationsFailureException("Message Format Error");
  }
  try {
    if (header.sessionId == kSingleSessionId) {
      singleSessionRules(session, header, frame, request);
    } else {
      generalSessionRules(session, header, frame, request);
    }
  } catch (const SecsHSMSDeselectException&) {
    session.setSelected(false);
    session.endOpenTransactions(false);
    session.setValid(false);
    throw;
  } catch (const SecsCommunicationsFailureException&) {
    // Rethrown explicitly so that the handler below, which only logs, does not swallow it.
    throw;
  } catch (const SecsException& error) {
    // Sending an answer can fail with this type. It is only logged, because sendMessage has
    // already shut the channel and the read thread will meet the end of the stream.
    LOG4CXX_WARN(textLog(), "Error: SECS Exception:" << error.what());
  }
}

// Rules for control messages under kSingleSessionId. They are strict: a bad format, a message that
// does not fit the state, a deselect or a reject throws and so ends the connection. Answers to
// linktests are the exception, where an unexpected one is only reported.
void HsmsConnection::singleSessionRules(HsmsSession& session, const HsmsHeader& header,
                                        const std::vector<std::uint8_t>& frame,
                                        const TransactionPtr& request) {
  // Control messages consist of the header alone, so a body is a format error.
  if (frame.size() != kHeaderSize) formatFailure(session, "Message length Error", frame);
  if (header.byte2 != 0) formatFailure(session, "Message Format Error", frame);
  const auto type = static_cast<SType>(header.sType);
  // Byte 3 holds the status, and a reject uses it for its reason, so only there may it be
  // non-zero. For a select response it means refusal: the value is kept as the deselect reason and
  // the open select is finished, so its sender does not keep waiting, while the session stays
  // unselected.
  if (header.byte3 != 0 && type != SType::REJECT_REQ) {
    session.setDeselectReason(header.byte3);
    postSecsEvent(&session, session.text(), SecsEvent::HSMS_MSG_FORMAT_ERROR,
                  "Message Format Error or rejected Select Response", frame);
    if (auto select = takeOpenRequest(header.systemBytes, SType::SELECT_REQ)) {
      select->finish(TransactionStatus::NO_ERROR, nullptr);
    }
    throw SecsCommunicationsFailureException("Message Format Error or rejected Select Response");
  }
  // Before selection the active side accepts only the answer to its own select and the passive
  // side only a select request; linktests are allowed on both.
  if (!session.isSelected()) {
    const bool selectAnswer = type == SType::SELECT_RES && request &&
                              request->controlType() == static_cast<std::uint8_t>(SType::SELECT_REQ);
    const bool linktest = type == SType::LINKTEST_REQ || type == SType::LINKTEST_RES;
    if (activeEntity_ && !selectAnswer && !linktest) {
      formatFailure(session, "Not a select response", frame);
    }
    if (!activeEntity_ && type != SType::SELECT_REQ && !linktest) {
      formatFailure(session, "Not a select request", frame);
    }
  }
  switch (header.sType) {
    case static_cast<std::uint8_t>(SType::SELECT_REQ): {
      if (session.isSelected()) {
        protocolEvent(session, SecsEvent::HSMS_SS_INVALID_SELECT_REQUEST, "HSMS Protocol", frame);
        throw SecsCommunicationsFailureException("Select Message received in HSMS-SS selected state");
      }
      // The process-wide setting wins over the session's own value. With setting 0 and session
      // value 3 the answer is 3; with both 0 the select is accepted.
      const auto forced = HsmsSettings::instance().defaultSelectResponse() != 0
                              ? HsmsSettings::instance().defaultSelectResponse()
                              : session.selectResponse();
      if (forced != 0) {
        sendControl(SType::SELECT_RES, forced, header.systemBytes, kSingleSessionId, true);
        protocolEvent(session, SecsEvent::HSMS_SS_INVALID_SELECT_REQUEST, "HSMS Protocol", frame);
        // The refused select leaves selected_ unset, so on the passive side the T7 wait applies
        // again to the next message.
        return;
      }
      // Sent before the state changes: if the write throws, the session is not marked selected.
      sendControl(SType::SELECT_RES, 0, header.systemBytes, kSingleSessionId, true);
      makeSingleSession();
      if (singleSession_) {
        postSecsEvent(this, text(), SecsEvent::CHANGING_TO_SS, "Converting to Single Session",
                      std::string("Single Session Connection"));
      }
      session.setSelected(true);
      selected_ = true;
      protocolEvent(session, SecsEvent::HSMS_SS_INFO_VALID_SELECT_REQUEST, "HSMS Protocol", frame);
      return;
    }
    case static_cast<std::uint8_t>(SType::SELECT_RES): {
      if (auto select = takeOpenRequest(header.systemBytes, SType::SELECT_REQ)) {
        // The state is set before the request is finished, so a thread released by finish()
        // already sees the session as selected.
        session.setSelected(true);
        selected_ = true;
        select->finish(TransactionStatus::NO_ERROR, nullptr);
        protocolEvent(session, SecsEvent::HSMS_SS_VALID_SELECT_RESPONSE, "HSMS Protocol", frame);
        return;
      }
      protocolEvent(session, SecsEvent::HSMS_SS_SELECT_TRANSACTION_NOT_OPEN,
                    "HSMS Protocol Failure", frame);
      reject(session);
    }
    case static_cast<std::uint8_t>(SType::DESELECT_REQ):
    case static_cast<std::uint8_t>(SType::DESELECT_RES):
      protocolEvent(session, SecsEvent::HSMS_SS_DESLECT, "HSMS Protocol", frame);
      reject(session);
    case static_cast<std::uint8_t>(SType::LINKTEST_REQ):
      // The answer repeats the request's system bytes, by which the peer matches it.
      sendControl(SType::LINKTEST_RES, 0, header.systemBytes, kSingleSessionId, true);
      protocolEvent(session, SecsEvent::HSMS_SS_LINK_TEST_REQUEST, "HSMS Protocol", frame);
      return;
    case static_cast<std::uint8_t>(SType::LINKTEST_RES):
      if (auto linktest = takeOpenRequest(header.systemBytes, SType::LINKTEST_REQ)) {
        linktest->finish(TransactionStatus::NO_ERROR, nullptr);
        protocolEvent(session, SecsEvent::HSMS_SS_LINK_TEST_RESPONSE, "HSMS Protocol", frame);
      } else {
        protocolEvent(session, SecsEvent::HSMS_SS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN,
                      "HSMS Protocol", frame);
      }
      return;
    case static_cast<std::uint8_t>(SType::REJECT_REQ):
      protocolEvent(session, SecsEvent::HSMS_SS_REJECT_REQUEST, "HSMS Protocol", frame);
      throw SecsCommunicationsFailureException("Reject Request received in HSMS-SS");
    case static_cast<std::uint8_t>(SType::SEPARATE_REQ):
      session.setSelected(false);
      protocolEvent(session, SecsEvent::HSMS_SS_VALID_SEPARATE_REQUEST, "HSMS Protocol", frame);
      throw SecsCommunicationsFailureException("Separate request received in HSMS-SS");
    default:
      protocolEvent(session, SecsEvent::HSMS_GS_INVALID_STYPE, "HSMS Protocol", frame);
      reject(session);
  }
}

// Rules for control messages under an ordinary session id, where each session is selected on its
// own. A refused select or a deselect of an unselected session is answered or recorded and the
// connection stays open; an accepted deselect or a separate request still closes it.
void HsmsConnection::generalSessionRules(HsmsSession& session, const HsmsHeader& header,
                                         const std::vector<std::uint8_t>& frame,
                                         const TransactionPtr& request) {
  switch (header.sType) {
    case static_cast<std::uint8_t>(SType::SELECT_REQ): {
      const auto forced = HsmsSettings::instance().defaultSelectResponse() != 0
                              ? HsmsSettings::instance().defaultSelectResponse()
                              : session.selectResponse();
      if (forced != 0) {
        sendControl(SType::SELECT_RES, forced, header.systemBytes, header.sessionId, false);
        protocolEvent(session, SecsEvent::HSMS_GS_INVALID_SELECT_REQUEST, "HSMS Protocol", frame);
        return;
      }
      // A repeated select is answered with ENTITY_SELECTED, and the session stays selected.
      const auto status = session.isSelected() ? SelectStatus::ENTITY_SELECTED
                                               : SelectStatus::COMMUNICATION_ESTABLISHED;
      sendControl(SType::SELECT_RES, static_cast<std::uint8_t>(status), header.systemBytes,
                  header.sessionId, false);
      session.setSelected(true);
      selected_ = true;
      protocolEvent(session, SecsEvent::HSMS_GS_INFO_VALID_SELECT_REQUEST, "HSMS Protocol", frame);
      return;
    }
    case static_cast<std::uint8_t>(SType::SELECT_RES): {
      auto select = takeOpenRequest(header.systemBytes, SType::SELECT_REQ);
      if (!select) {
        protocolEvent(session, SecsEvent::HSMS_GS_SELECT_TRANSACTION_NOT_OPEN,
                      "HSMS Protocol Failure", frame);
        reject(session);
      }
      // A non-zero status is a refusal: the reason is stored and the connection stays up. The
      // request is finished last in both cases, so its waiter finds the final state and the reason
      // in place.
      if (header.byte3 == 0) {
        session.setSelected(true);
        selected_ = true;
        protocolEvent(session, SecsEvent::HSMS_GS_VALID_SELECT_RESPONSE, "HSMS Protocol", frame);
      } else {
        session.setDeselectReason(header.byte3);
      }
      if (!session.isSelected()) {
        protocolEvent(session, SecsEvent::HSMS_GS_INVALID_SELECT_RESPONSE, "HSMS Protocol Failure",
                      frame);
      }
      select->finish(TransactionStatus::NO_ERROR, nullptr);
      return;
    }
    case static_cast<std::uint8_t>(SType::DESELECT_REQ):
      // The response goes out before the exception, since the exception leads to the connection
      // being closed.
      if (session.isSelected()) {
        session.setSelected(false);
        sendControl(SType::DESELECT_RES, 0, header.systemBytes, header.sessionId, false);
        protocolEvent(session, SecsEvent::HSMS_GS_VALID_DESLECT_REQUEST, "HSMS Protocol", frame);
        throw SecsHSMSDeselectException("Deselect Request Received - Disconnected");
      }
      // Status 1 tells the peer there was no selection to end; nothing changes here.
      sendControl(SType::DESELECT_RES, 1, header.systemBytes, header.sessionId, false);
      protocolEvent(session, SecsEvent::HSMS_GS_INVALID_DESLECT_REQUEST, "HSMS Protocol", frame);
      return;
    case static_cast<std::uint8_t>(SType::DESELECT_RES):
      if (auto deselect = takeOpenRequest(header.systemBytes, SType::DESELECT_REQ)) {
        session.setSelected(false);
        deselect->finish(TransactionStatus::NO_ERROR, nullptr);
        protocolEvent(session, SecsEvent::HSMS_GS_VALID_DESLECT_RESPONSE, "HSMS Protocol", frame);
        return;
      }
      protocolEvent(session, SecsEvent::HSMS_GS_INVALID_DESLECT_RESPONSE, "HSMS Protocol", frame);
      reject(session);
    case static_cast<std::uint8_t>(SType::LINKTEST_REQ):
      // The answer goes out under kSingleSessionId instead of the request's session id, because a
      // linktest concerns the connection and not one session.
      sendControl(SType::LINKTEST_RES, 0, header.systemBytes, kSingleSessionId, false);
      protocolEvent(session, SecsEvent::HSMS_GS_LINK_TEST_REQUEST, "HSMS Protocol", frame);
      return;
    case static_cast<std::uint8_t>(SType::LINKTEST_RES):
      if (auto linktest = takeOpenRequest(header.systemBytes, SType::LINKTEST_REQ)) {
        linktest->finish(TransactionStatus::NO_ERROR, nullptr);
        protocolEvent(session, SecsEvent::HSMS_GS_LINK_TEST_RESPONSE, "HSMS Protocol", frame);
        return;
      }
      protocolEvent(session, SecsEvent::HSMS_GS_LINK_TEST_RESPONSE_TRANSACTION_NOT_OPEN,
                    "HSMS Protocol", frame);
      // Stricter than the single-session rules: a linktest answer without an open request closes
      // the connection here.
      reject(session);
    case static_cast<std::uint8_t>(SType::REJECT_REQ):
      // A reject that names an open request throws a plain SecsException, which handleControl
      // logs, so the connection carries on.
      if (request) {
        protocolEvent(session, SecsEvent::HSMS_GS_VALID_REJECT_REQUEST, "HSMS Protocol", frame);
        throw SecsException(
            "Communications Failure:Reject Request Message Received - expected SType" +
            std::to_string(request->controlType()));
      }
      protocolEvent(session, SecsEvent::HSMS_GS_INVALID_REJECT_REQUEST, "HSMS Protocol", frame);
      throw SecsHSMSRejectException(
          "Communications Failure:Reject Request Message Received - nothing expected");
    case static_cast<std::uint8_t>(SType::SEPARATE_REQ):
      session.setSelected(false);
      protocolEvent(session, SecsEvent::HSMS_GS_VALID_SEPARATE_REQUEST, "HSMS Protocol", frame);
      // Uses the deselect exception, so handleControl also ends the session's open transactions
      // and marks it invalid before the reader closes the connection. No answer is sent to a
      // separate request.
      throw SecsHSMSDeselectException("Deselect Request Received - Disconnected");
    default:
      protocolEvent(session, SecsEvent::HSMS_GS_INVALID_STYPE, "HSMS Protocol", frame);
      reject(session);
  }
}

}  // namespace corvane::secs::hsms
