// The controller's bookkeeping of messages in flight: the primaries its beans sent that await a
// reply (UnhandledPrimaries), the received primaries the application must answer
// (DanglingPrimaries), and the messages relayed in pass-through mode (RelayBook). Each is locked
// per operation, for the dispatch, sender and timer threads use them at once, and each purges
// entries that can no longer be answered, so none grows without bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/secs/secs_msg.h"

namespace corvane::runtime {

class ORVOMessageBean;

// Whether a received primary is older than its session's reply time-out, or has no live
// session left to answer on.
bool primaryTimedOut(const secs::SecsMsg& primary);

class UnhandledPrimaries {
 public:
  // Entries whose bean is gone or whose session ended are purged on the way.
  void add(std::uint32_t systemBytes, const std::shared_ptr<ORVOMessageBean>& bean,
           const std::shared_ptr<secs::SecsSession>& session);
  std::shared_ptr<ORVOMessageBean> find(std::uint32_t systemBytes) const;
  void remove(std::uint32_t systemBytes);
  std::size_t size() const;

 private:
  struct Entry {
    std::weak_ptr<ORVOMessageBean> bean;
    std::weak_ptr<secs::SecsSession> session;
  };
  void purgeLocked();

  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> entries_;
};

class DanglingPrimaries {
 public:
  // More waiting primaries than this drop the oldest (logged): an equipment that sends faster
  // than the application answers cannot fill memory.
  static constexpr std::size_t kLimit = 1024;

  void add(const std::shared_ptr<ORVOMessageBean>& bean, const secs::SecsMsgPtr& primary, int port);
  // Takes the oldest live entry that a reply of `stream`/`function` on `port` answers.
  secs::SecsMsgPtr take(int stream, int function, int port);
  // Whether a live entry that such a reply answers is waiting (nothing is removed).
  bool waiting(int stream, int function, int port) const;
  void clear(const ORVOMessageBean& bean);
  void clearTimedOut();
  std::size_t size() const;

 private:
  struct Entry {
    std::weak_ptr<ORVOMessageBean> bean;
    secs::SecsMsgPtr primary;
    int port;
  };
  void clearTimedOutLocked();

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

class RelayBook {
 public:
  // Entries older than `maxAge` are purged as new ones come: their reply is no longer due.
  explicit RelayBook(std::chrono::milliseconds maxAge) : maxAge_(maxAge) {}

  void setMaxAge(std::chrono::milliseconds maxAge);
  void add(const secs::SecsMsgPtr& message);
  // Removes and answers the entry; null when there is none.
  secs::SecsMsgPtr take(std::uint32_t systemBytes);
  bool contains(std::uint32_t systemBytes) const;
  std::size_t size() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    secs::SecsMsgPtr message;
    Clock::time_point added;
  };

  mutable std::mutex mutex_;
  std::chrono::milliseconds maxAge_;
  std::map<std::uint32_t, Entry> entries_;
};

}  // namespace corvane::runtime
