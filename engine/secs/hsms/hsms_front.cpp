/*
 * Stores front settings and hands them to sessions and connections. The setters for handlers,
 * timers and the logger store the value under frontMutex_, release the lock, then pass it to the
 * current session if there is one. Sessions and connections set up later get the stored values
 * through adoptSession and applyTimers. The link test is replaced as a whole whenever the timers
 * change.
 */
#include "engine/secs/hsms/hsms_front.h"

#include <algorithm>
#include <exception>

#include <log4cxx/logger.h>

namespace corvane::secs::hsms {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("HSMSWrapper");
  return instance;
}
}  // namespace

// A std::exception from initializeConnection ends here as a warning; the result is true either
// way, so it does not tell whether a link exists.
bool HsmsFront::connect() {
  try {
    initializeConnection();
  } catch (const std::exception& error) {
    LOG4CXX_WARN(textLog(), "Connection failed: " << error.what());
  }
  return true;
}

void HsmsFront::destroy() {
  disconnect();
  // This reference keeps the session alive through both calls below, whatever else lets go of it
  // meanwhile.
  const auto session = getSessionManager();
  {
    const std::lock_guard lock(frontMutex_);
    handlers_.clear();
  }
  if (session) {
    session->breakConnection();
    session->endSession();
  }
}

void HsmsFront::addMessageHandler(const MessageHandlerPtr& handler) {
  if (!handler) return;
  {
    const std::lock_guard lock(frontMutex_);
    // A handler already listed is not stored twice, so a later session gets it once from
    // adoptSession.
    if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end()) {
      handlers_.push_back(handler);
    }
  }
  if (const auto session = getSessionManager()) session->addMessageHandler(handler);
}

void HsmsFront::removeMessageHandler(const MessageHandler* handler) {
  {
    const std::lock_guard lock(frontMutex_);
    std::erase_if(handlers_, [handler](const auto& h) { return h.get() == handler; });
  }
  if (const auto session = getSessionManager()) session->removeMessageHandler(handler);
}

void HsmsFront::setTimers(const HsmsTimers& timers) {
  {
    const std::lock_guard lock(frontMutex_);
    timers_ = timers;
  }
  // From here frontMutex_ must be free, because restartLinkTest and stopLinkTest lock it
  // themselves and a std::mutex cannot be locked twice by one thread.
  const auto session = getSessionManager();
  if (session) session->setReplyTimeout(timers.t3);
  if (const auto connection = session ? session->getConnectionManager() : nullptr) {
    restartLinkTest(*connection);
  } else {
    stopLinkTest();
  }
}

HsmsTimers HsmsFront::timers() const {
  const std::lock_guard lock(frontMutex_);
  return timers_;
}

void HsmsFront::setDefault(bool on) {
  const std::lock_guard lock(frontMutex_);
  default_ = on;
}

void HsmsFront::setLogger(LoggerPtr logger) {
  {
    const std::lock_guard lock(frontMutex_);
    // Copied rather than moved, since the same pointer is still handed to the session below.
    logger_ = logger;
  }
  if (const auto session = getSessionManager()) session->setLogger(std::move(logger));
}

LoggerPtr HsmsFront::logger() const {
  const std::lock_guard lock(frontMutex_);
  return logger_;
}

std::chrono::milliseconds HsmsFront::linkTestSpacing(std::chrono::milliseconds interval) {
  // For example, -1 and 0 give 0, which restartLinkTest takes as no link test; 250 ms gives 1000
  // ms and 5000 ms stays as it is.
  if (interval.count() <= 0) return std::chrono::milliseconds(0);
  return std::max(interval, std::chrono::milliseconds(1000));
}

void HsmsFront::adoptSession(const std::shared_ptr<HsmsSession>& session) {
  const std::lock_guard lock(frontMutex_);
  session->setReplyTimeout(timers_.t3);
  if (logger_) session->setLogger(logger_);
  for (const auto& handler : handlers_) session->addMessageHandler(handler);
  // Even a front with the default flag off provides the default session while none exists.
  if (default_ || !HsmsSession::defaultSession()) session->setDefault();
}

void HsmsFront::applyTimers(HsmsConnection& connection) const {
  const std::lock_guard lock(frontMutex_);
  connection.setTimers(timers_);
}

void HsmsFront::restartLinkTest(const HsmsConnection& connection) {
  // 0x7FFF is kSingleSessionId (0xFFFF) with bit 15 cleared; the whole value is tried only when
  // nothing is listed under that key.
  auto session = connection.getSessionManager(0x7FFF);
  if (!session) session = connection.getSessionManager(kSingleSessionId);
  const std::lock_guard lock(frontMutex_);
  const auto spacing = linkTestSpacing(timers_.linkTestInterval);
  linkTest_.reset();
  if (!session || spacing.count() <= 0) return;
  linkTest_ = std::make_unique<LinkTest>(session);
  linkTest_->setSpacing(spacing);
}

void HsmsFront::stopLinkTest() {
  // Declared outside the locked block so that the link test is destroyed after frontMutex_ is
  // released.
  std::unique_ptr<LinkTest> stopped;
  {
    const std::lock_guard lock(frontMutex_);
    stopped = std::move(linkTest_);
  }
}

std::vector<MessageHandlerPtr> HsmsFront::handlers() const {
  const std::lock_guard lock(frontMutex_);
  return handlers_;
}

}  // namespace corvane::secs::hsms
