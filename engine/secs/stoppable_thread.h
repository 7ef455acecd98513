// A named std::jthread that its owner can stop from any thread, including from inside the
// thread itself (then nobody waits: it ends by itself at its next stop check, so a thread that
// closes its own connection never waits for itself; it is joined later, at the latest as the
// process exits, so it never runs on into the destruction of the process's static objects). The body gets a stop token; sleepFor()
// waits for a duration or the stop request, whichever comes first. Owned by one object; start
// and stop may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace corvane::secs {

class StoppableThread {
 public:
  StoppableThread() = default;
  StoppableThread(const StoppableThread&) = delete;
  StoppableThread& operator=(const StoppableThread&) = delete;
  ~StoppableThread() { stop(); }

  // Starts the body on a new thread named `name`; a running thread is stopped first.
  void start(std::string name, std::function<void(std::stop_token)> body);
  // Requests the stop without waiting: for owners that must wake the thread themselves (close
  // its socket) after it can tell a stop from a failure.
  void requestStop();
  // Requests the stop and waits for the thread, unless called on the thread itself.
  void stop();
  bool running() const;
  bool onThisThread() const;

  // Waits (briefly) for the threads that stopped themselves and joins them; for a process's exit,
  // after it stopped what it runs. The process's exit does so by itself too.
  static void joinThreadsEndingThemselves();

  // Waits `duration` or until a stop is requested; false when the stop was requested.
  [[nodiscard]] static bool sleepFor(std::stop_token token, std::chrono::steady_clock::duration duration);

 private:
  mutable std::mutex mutex_;
  std::jthread thread_;
  // Set when the body has returned.
  std::shared_ptr<std::atomic<bool>> finished_;
};

}  // namespace corvane::secs
