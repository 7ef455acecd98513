/*
 * Keeps the state of an open exchange and lets several threads compete to close it. Whichever
 * thread calls end() first fixes the status and reply under the transaction's mutex and wakes the
 * threads in waitUntilEnded(); notifyListeners() then works from a copy of that result. The table
 * has its own mutex and finds entries by system bytes; taking an entry out does not end it, so the
 * caller still has to do that.
 */
#include "engine/secs/transaction.h"

#include <algorithm>
#include <exception>

#include <log4cxx/logger.h>

namespace corvane::secs {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("SecsMsg");
  return instance;
}
constexpr auto kPumpInterval = std::chrono::milliseconds(50);
}  // namespace

// The message must not be null. message_ is declared before systemBytes_ and so is initialised
// first, which is why the number is read from the member and not from the moved-from parameter.
Transaction::Transaction(SecsMsgPtr message)
    : message_(std::move(message)), systemBytes_(message_->getSystemBytes()) {}

// Leaves message_ null, which is what isControl() tests and what makes text() fall back to the
// stored text.
Transaction::Transaction(std::uint32_t systemBytes, std::uint8_t controlType,
                         std::uint16_t sessionId, std::string text)
    : systemBytes_(systemBytes),
      controlType_(controlType),
      controlSessionId_(sessionId),
      controlText_(std::move(text)) {}

std::string Transaction::text() const { return message_ ? message_->toString() : controlText_; }

void Transaction::addResponseHandler(std::shared_ptr<MessageResponseInterface> listener) {
  if (!listener) return;
  const std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

void Transaction::removeResponseHandler(const MessageResponseInterface* listener) {
  const std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [listener](const auto& l) { return l.get() == listener; });
}

void Transaction::markSent() noexcept {
  const std::lock_guard lock(mutex_);
  sentAt_ = Clock::now();
}

void Transaction::clearSent() noexcept {
  const std::lock_guard lock(mutex_);
  sentAt_.reset();
}

std::optional<Transaction::Clock::time_point> Transaction::sentAt() const noexcept {
  const std::lock_guard lock(mutex_);
  return sentAt_;
}

bool Transaction::end(TransactionStatus status, const SecsMsgPtr& response) {
  {
    const std::lock_guard lock(mutex_);
    // If a reply and a time-out arrive together, the second caller gets false here and leaves the
    // first one's status and response untouched.
    if (complete_) return false;
    complete_ = true;
    status_ = status;
    response_ = response;
  }
  if (message_ && response) message_->setResponseMessage(response);
  ended_.notify_all();
  return true;
}

void Transaction::notifyListeners() {
  std::vector<std::shared_ptr<MessageResponseInterface>> listeners;
  TransactionStatus status;
  SecsMsgPtr response;
  {
    const std::lock_guard lock(mutex_);
    // Calling from a copy lets a listener add or remove handlers without deadlocking on mutex_,
    // and keeps it alive during the call. One removed after this point is still called.
    listeners = listeners_;
    status = status_;
    response = response_;
  }
  for (const auto& listener : listeners) {
    try {
      // Every listener hears every outcome, whatever the others answer.
      (void)listener->responseReceived(status, message_, response);
    } catch (const std::exception& error) {
      LOG4CXX_ERROR(textLog(), "Response listener failed: " << error.what());
    }
  }
}

bool Transaction::finish(TransactionStatus status, const SecsMsgPtr& response) {
  if (!end(status, response)) return false;
  notifyListeners();
  return true;
}

bool Transaction::isComplete() const {
  const std::lock_guard lock(mutex_);
  return complete_;
}

TransactionStatus Transaction::status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

SecsMsgPtr Transaction::response() const {
  const std::lock_guard lock(mutex_);
  return response_;
}

bool Transaction::waitUntilEnded(Clock::time_point deadline, const std::function<void()>& pump) {
  std::unique_lock lock(mutex_);
  while (!complete_ && Clock::now() < deadline) {
    // With a pump that returns at once and a deadline 120 ms away, the waits last about 50, 50 and
    // 20 ms. Without a pump there is one wait up to the deadline.
    const auto wakeAt = pump ? std::min(deadline, Clock::now() + kPumpInterval) : deadline;
    ended_.wait_until(lock, wakeAt, [this] { return complete_; });
    if (complete_ || !pump) continue;
    // The pump may itself deliver the reply and so reach end(), which needs this mutex.
    lock.unlock();
    pump();
    lock.lock();
  }
  return complete_;
}

void TransactionTable::add(const TransactionPtr& transaction) {
  const std::lock_guard lock(mutex_);
  // Keeps at most one entry per system bytes, so the lookups can stop at the first match.
  std::erase_if(entries_, [&](const auto& t) { return t->systemBytes() == transaction->systemBytes(); });
  entries_.push_back(transaction);
}

TransactionPtr TransactionTable::find(std::uint32_t systemBytes) const {
  const std::lock_guard lock(mutex_);
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& t) { return t->systemBytes() == systemBytes; });
  return it == entries_.end() ? nullptr : *it;
}

TransactionPtr TransactionTable::takeIf(std::uint32_t systemBytes,
                                        const std::function<bool(const Transaction&)>& accept) {
  const std::lock_guard lock(mutex_);
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& t) { return t->systemBytes() == systemBytes; });
  // The predicate runs under the table's lock, so it must not call back into the table. A refusal
  // leaves the entry in place.
  if (it == entries_.end() || !accept(**it)) return nullptr;
  auto taken = *it;
  entries_.erase(it);
  return taken;
}

bool TransactionTable::remove(const Transaction& transaction) {
  const std::lock_guard lock(mutex_);
  // Compares identity, not system bytes, so removing an old transaction cannot drop a newer one
  // that replaced it under the same number.
  return std::erase_if(entries_, [&](const auto& t) { return t.get() == &transaction; }) > 0;
}

std::vector<TransactionPtr> TransactionTable::snapshot() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t TransactionTable::size() const {
  const std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace corvane::secs
