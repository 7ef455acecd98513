#include "engine/runtime/logging/multi_logger.h"

#include <algorithm>
#include <map>

#include <log4cxx/logger.h>

#include "engine/common/log_categories.h"

namespace corvane::runtime {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<MultiLogger>> entries;
};

// Never destroyed: a tool stopped by the process's exit handlers still forgets its entries after
// the static objects made later are gone.
Registry& registry() {
  static auto* const instance = new Registry;
  return *instance;
}

log4cxx::LoggerPtr wireLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger(std::string(logcat::kWireLog));
  return instance;
}

std::string memberText(const secs::LoggerInterface& logger) {
  if (const auto* described = dynamic_cast<const DescribedLogger*>(&logger)) return described->toString();
  return "WireLogger";
}

}  // namespace

MultiLogger::MultiLogger(std::string name) : name_(std::move(name)) {}

std::shared_ptr<MultiLogger> MultiLogger::getMultiLogger(const std::string& name) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  auto& entry = r.entries[name];
  if (!entry) entry = std::make_shared<MultiLogger>(name);
  return entry;
}

void MultiLogger::removeMultiLogger(const std::string& name) {
  std::shared_ptr<MultiLogger> removed;
  auto& r = registry();
  {
    const std::lock_guard lock(r.mutex);
    const auto found = r.entries.find(name);
    if (found == r.entries.end()) return;
    removed = std::move(found->second);
    r.entries.erase(found);
  }
  // `removed` is released here, outside the lock: its members may be the last owners of loggers
  // whose destruction takes other locks.
}

void MultiLogger::addLogger(const secs::LoggerPtr& logger) {
  if (!logger) return;
  const std::lock_guard lock(mutex_);
  if (std::find(loggers_.begin(), loggers_.end(), logger) == loggers_.end()) loggers_.push_back(logger);
}

void MultiLogger::removeLogger(const secs::LoggerInterface* logger) {
  std::vector<secs::LoggerPtr> removed;
  const std::lock_guard lock(mutex_);
  const auto kept = std::stable_partition(loggers_.begin(), loggers_.end(),
                                          [logger](const secs::LoggerPtr& each) { return each.get() != logger; });
  removed.assign(std::make_move_iterator(kept), std::make_move_iterator(loggers_.end()));
  loggers_.erase(kept, loggers_.end());
}

std::vector<secs::LoggerPtr> MultiLogger::getLoggers() const {
  const std::lock_guard lock(mutex_);
  return loggers_;
}

template <class Operation>
void MultiLogger::eachMember(const Operation& operation) const {
  for (const auto& member : getLoggers()) {
    try {
      operation(*member);
    } catch (const std::exception& failure) {
      try {
        LOG4CXX_ERROR(wireLog(), "Logging Parse Error " << failure.what());
      } catch (...) {
        // The log itself failed; the transport must still go on.
      }
    } catch (...) {
      // As above: nothing reaches the transport.
    }
  }
}

void MultiLogger::received(const secs::SecsMsgPtr& message) {
  eachMember([&](secs::LoggerInterface& member) { member.received(message); });
}
void MultiLogger::received(std::span<const std::uint8_t> bytes) {
  eachMember([&](secs::LoggerInterface& member) { member.received(bytes); });
}
void MultiLogger::sent(const secs::SecsMsgPtr& message) {
  eachMember([&](secs::LoggerInterface& member) { member.sent(message); });
}
void MultiLogger::sent(std::span<const std::uint8_t> bytes) {
  eachMember([&](secs::LoggerInterface& member) { member.sent(bytes); });
}
void MultiLogger::setDisplayBytes(bool on) {
  eachMember([&](secs::LoggerInterface& member) { member.setDisplayBytes(on); });
}
void MultiLogger::setDisplayMessages(bool on) {
  eachMember([&](secs::LoggerInterface& member) { member.setDisplayMessages(on); });
}
void MultiLogger::setDisplayEvents(bool on) {
  eachMember([&](secs::LoggerInterface& member) { member.setDisplayEvents(on); });
}
void MultiLogger::secsEvent(const secs::SecsEvent& event) {
  eachMember([&](secs::LoggerInterface& member) { member.secsEvent(event); });
}

std::string MultiLogger::toString() const {
  std::string text = "MultiLogger: [";
  bool first = true;
  for (const auto& member : getLoggers()) {
    if (!first) text += ", ";
    first = false;
    text += memberText(*member);
  }
  return text + "]";
}

}  // namespace corvane::runtime
