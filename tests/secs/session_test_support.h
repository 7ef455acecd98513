// What the session tests of every transport share: a handler object whose operations the test
// fills, and a response listener that collects the outcomes it is told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/secs/message_handler.h"
#include "engine/secs/message_handler_table.h"
#include "engine/secs/message_interfaces.h"
#include "engine/secs/secs_msg.h"

namespace corvane::secs::test {

struct TableHandler : MessageHandler {
  MessageHandlerTable table;
  const MessageHandlerTable& operations() const override { return table; }
};

struct Outcomes : MessageResponseInterface {
  bool responseReceived(TransactionStatus status, const std::shared_ptr<SecsMsg>&,
                        const std::shared_ptr<SecsMsg>&) override {
    {
      const std::lock_guard lock(mutex);
      statuses.push_back(status);
    }
    changed.notify_all();
    return true;
  }
  // Waits (5 s at most) for `n` outcomes; returns those seen.
  std::vector<TransactionStatus> waitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return statuses.size() >= n; });
    return statuses;
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TransactionStatus> statuses;
};

}  // namespace corvane::secs::test
