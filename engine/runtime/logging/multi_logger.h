// MultiLogger is the wire logger a link is given: it passes every message, byte block, display
// setting and SECS event to its members, in the order they were added. Multi-loggers are kept
// in a process-wide registry by name, one per name ("{tool}.active", "{tool}.passive"); the
// controller that made an entry removes it when it stops.
//
// Shared (std::shared_ptr) by the registry, the controller and its link. Members may be added
// and removed on any thread while the link's threads log: each operation works on a snapshot of
// the members, outside the lock. A member that throws is written to the wire log and the others
// still see the operation; nothing is thrown to the transport.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/logging/described_logger.h"

namespace corvane::runtime {

class MultiLogger final : public DescribedLogger {
 public:
  explicit MultiLogger(std::string name);

  // The registered multi-logger of that name, made and registered on the first request.
  static std::shared_ptr<MultiLogger> getMultiLogger(const std::string& name);
  // Forgets the registry entry; whoever still holds the multi-logger keeps it.
  static void removeMultiLogger(const std::string& name);

  const std::string& getName() const { return name_; }
  // Appends, unless `logger` is null or a member already.
  void addLogger(const secs::LoggerPtr& logger);
  // Removes every occurrence.
  void removeLogger(const secs::LoggerInterface* logger);
  std::vector<secs::LoggerPtr> getLoggers() const;

  void received(const secs::SecsMsgPtr& message) override;
  void received(std::span<const std::uint8_t> bytes) override;
  void sent(const secs::SecsMsgPtr& message) override;
  void sent(std::span<const std::uint8_t> bytes) override;
  void setDisplayBytes(bool on) override;
  void setDisplayMessages(bool on) override;
  void setDisplayEvents(bool on) override;
  void secsEvent(const secs::SecsEvent& event) override;

  // "MultiLogger: [{member}, {member}]".
  std::string toString() const override;

 private:
  template <class Operation>
  void eachMember(const Operation& operation) const;

  const std::string name_;
  mutable std::mutex mutex_;
  std::vector<secs::LoggerPtr> loggers_;
};

}  // namespace corvane::runtime
