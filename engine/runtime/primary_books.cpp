#include "engine/runtime/primary_books.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"
#include "engine/secs/session.h"
#include "engine/secs/transaction_settings.h"

namespace corvane::runtime {

namespace {
log4cxx::LoggerPtr bookLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kControllerInfo));
  return instance;
}

bool sessionEnded(const std::shared_ptr<secs::SecsSession>& session) {
  if (!session) return true;
  const auto* transport = dynamic_cast<const secs::Session*>(session.get());
  return transport && !transport->isValid();
}
}  // namespace

bool primaryTimedOut(const secs::SecsMsg& primary) {
  const auto session = primary.getSession();
  if (sessionEnded(session)) return true;
  const auto* transport = dynamic_cast<const secs::Session*>(session.get());
  const auto limit = transport ? transport->getReplyTimeout() : secs::Session::kDefaultT3;
  const auto elapsed = secs::SecsMsg::Clock::now() - primary.timeStamp();
  return secs::TransactionSettings::instance().hasTimedOut(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed), limit);
}

// ---- UnhandledPrimaries ----

void UnhandledPrimaries::purgeLocked() {
  // Either loss makes an entry useless: without the bean nobody takes the reply, without the
  // session none can arrive.
  std::erase_if(entries_, [](const auto& entry) {
    return entry.second.bean.expired() || sessionEnded(entry.second.session.lock());
  });
}

void UnhandledPrimaries::add(std::uint32_t systemBytes, const std::shared_ptr<ORVOMessageBean>& bean,
                             const std::shared_ptr<secs::SecsSession>& session) {
  const std::lock_guard lock(mutex_);
  purgeLocked();
  // System bytes already in the book are overwritten, so the latest sender gets the reply.
  entries_[systemBytes] = Entry{bean, session};
}

std::shared_ptr<ORVOMessageBean> UnhandledPrimaries::find(std::uint32_t systemBytes) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(systemBytes);
  // The bean may have died since the last purge; the caller then gets null, just as for unknown
  // system bytes.
  return found == entries_.end() ? nullptr : found->second.bean.lock();
}

void UnhandledPrimaries::remove(std::uint32_t systemBytes) {
  const std::lock_guard lock(mutex_);
  entries_.erase(systemBytes);
}

std::size_t UnhandledPrimaries::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

// ---- DanglingPrimaries ----

void DanglingPrimaries::clearTimedOutLocked() {
  std::erase_if(entries_, [](const Entry& entry) {
    return entry.bean.expired() || primaryTimedOut(*entry.primary);
  });
}

void DanglingPrimaries::add(const std::shared_ptr<ORVOMessageBean>& bean, const secs::SecsMsgPtr& primary,
                            int port) {
  const std::lock_guard lock(mutex_);
  // Purging first keeps dead entries from pushing out a live one at the limit.
  clearTimedOutLocked();
  // New entries go to the back, so the front is the oldest. With 1024 entries left after the
  // purge, the front one goes and the new one brings the count back to 1024.
  if (entries_.size() >= kLimit) {
    LOG4CXX_WARN(bookLog(), "Too many primaries waiting for a reply; dropping S"
                                << entries_.front().primary->getStream() << "F"
                                << entries_.front().primary->getFunction());
    entries_.erase(entries_.begin());
  }
  entries_.push_back(Entry{bean, primary, port});
}

secs::SecsMsgPtr DanglingPrimaries::take(int stream, int function, int port) {
  const std::lock_guard lock(mutex_);
  secs::SecsMsgPtr found;
  bool sawTimedOut = false;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // Stale entries are only noted here, because erasing them inside the loop would invalidate the
    // iterator; the sweep after the loop removes them together.
    if (it->bean.expired() || primaryTimedOut(*it->primary)) {
      sawTimedOut = true;
      continue;
    }
    // A reply's function is one above its primary's: a reply S1F14 takes a waiting S1F13 on the
    // same port.
    if (it->primary->getStream() == stream && it->primary->getFunction() == function - 1 &&
        it->port == port) {
      // The message is copied out before the erase destroys its entry, and the loop ends at once
      // because the iterator is no longer valid.
      found = it->primary;
      entries_.erase(it);
      break;
    }
  }
  if (sawTimedOut) clearTimedOutLocked();
  return found;
}

bool DanglingPrimaries::waiting(int stream, int function, int port) const {
  const std::lock_guard lock(mutex_);
  // The same test as in take, but stale entries stay. The lock is released on return, so another
  // thread may take the entry before the caller does.
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return !entry.bean.expired() && !primaryTimedOut(*entry.primary) &&
           entry.primary->getStream() == stream && entry.primary->getFunction() == function - 1 &&
           entry.port == port;
  });
}

void DanglingPrimaries::clear(const ORVOMessageBean& bean) {
  const std::lock_guard lock(mutex_);
  clearTimedOutLocked();
  // Beans are compared by address, so another bean with the same stream and function keeps its
  // entries.
  std::erase_if(entries_, [&](const Entry& entry) { return entry.bean.lock().get() == &bean; });
}

void DanglingPrimaries::clearTimedOut() {
  const std::lock_guard lock(mutex_);
  clearTimedOutLocked();
}

std::size_t DanglingPrimaries::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

// ---- RelayBook ----

void RelayBook::setMaxAge(std::chrono::milliseconds maxAge) {
  const std::lock_guard lock(mutex_);
  // The new age also applies to entries already held, from the next add on.
  maxAge_ = maxAge;
}

void RelayBook::add(const secs::SecsMsgPtr& message) {
  const std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Age is checked only here, so take and contains still find an over-age entry until another
  // message is added.
  std::erase_if(entries_, [&](const auto& entry) { return now - entry.second.added > maxAge_; });
  // Repeated system bytes replace the message and restart its age.
  entries_[message->getSystemBytes()] = Entry{message, now};
}

secs::SecsMsgPtr RelayBook::take(std::uint32_t systemBytes) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(systemBytes);
  if (found == entries_.end()) return nullptr;
  auto message = std::move(found->second.message);
  entries_.erase(found);
  return message;
}

bool RelayBook::contains(std::uint32_t systemBytes) const {
  const std::lock_guard lock(mutex_);
  return entries_.contains(systemBytes);
}

std::size_t RelayBook::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace corvane::runtime
