/*
 * Runs the periodic link test: setSpacing() starts, re-times or stops the thread, and run()
 * alternates sendOnce() with a wait on changed_. The mutex guards just the spacing, never a send.
 */
#include "engine/secs/hsms/link_test.h"

#include <exception>

#include <log4cxx/logger.h>

#include "engine/secs/hsms/hsms_connection.h"

namespace corvane::secs::hsms {

namespace {
log4cxx::LoggerPtr textLog() {
  static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("LinkTest");
  return instance;
}
}  // namespace

void LinkTest::setSpacing(std::chrono::milliseconds spacing) {
  {
    // The lock ends before the notify and the stop, because run() must take mutex_ again to leave
    // its wait.
    const std::lock_guard lock(mutex_);
    spacing_ = spacing;
  }
  changed_.notify_all();
  if (spacing.count() <= 0) {
    thread_.stop();
    return;
  }
  if (!thread_.running()) {
    thread_.start("LinkTest Thread", [this](std::stop_token token) { run(token); });
  }
}

std::chrono::milliseconds LinkTest::getSpacing() const {
  const std::lock_guard lock(mutex_);
  return spacing_;
}

bool LinkTest::sendOnce() {
  // The shared pointer keeps the session alive until the send is over.
  const auto session = session_.lock();
  const auto connection = session ? session->getConnectionManager() : nullptr;
  if (!session || !session->isValid() || !connection || !connection->isOpen()) return false;
  try {
    connection->sendControlRequest(*session, SType::LINKTEST_REQ);
    return true;
  } catch (const std::exception& error) {
    LOG4CXX_INFO(textLog(), "Link test stopped: " << error.what());
    return false;
  }
}

void LinkTest::run(std::stop_token token) {
  std::unique_lock lock(mutex_);
  while (!token.stop_requested() && spacing_.count() > 0) {
    lock.unlock();
    if (!sendOnce()) return;
    lock.lock();
    // Copied after the send, so a spacing set meanwhile applies at once; zero makes the wait end
    // immediately and the loop condition then finishes the thread.
    const auto spacing = spacing_;
    // A new spacing wakes the wait and starts a new round with it.
    changed_.wait_for(lock, token, spacing, [&] { return spacing_ != spacing; });
  }
}

}  // namespace corvane::secs::hsms
