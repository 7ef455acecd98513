// The link test of a session: a daemon thread ("LinkTest Thread") that sends a Linktest.req,
// then waits the spacing, until the spacing becomes 0 or less, a send fails or the session
// ends. A missing Linktest.rsp is the T6 time-out of its request, handled by the session.
// Owned by its front; any thread may change the spacing or stop it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/secs/hsms/hsms_session.h"
#include "engine/secs/stoppable_thread.h"

namespace corvane::secs::hsms {

class LinkTest {
 public:
  explicit LinkTest(std::weak_ptr<HsmsSession> session) : session_(std::move(session)) {}
  ~LinkTest() { thread_.stop(); }
  LinkTest(const LinkTest&) = delete;
  LinkTest& operator=(const LinkTest&) = delete;

  // Above zero starts (or re-times) the thread; zero or less stops it.
  void setSpacing(std::chrono::milliseconds spacing);
  std::chrono::milliseconds getSpacing() const;
  // One Linktest.req; false when it could not be sent.
  [[nodiscard]] bool sendOnce();
  bool running() const { return thread_.running(); }

 private:
  void run(std::stop_token token);

  std::weak_ptr<HsmsSession> session_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::milliseconds spacing_{0};
  StoppableThread thread_;
};

}  // namespace corvane::secs::hsms
