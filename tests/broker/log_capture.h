// Test helper: collects the messages logged to one log4cxx category while it is alive.
#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <mutex>
#include <string>
#include <vector>

namespace corvane::broker::test_support {

// Keeps rendered messages in memory. Logging threads append while a test reads, so both sides take
// messagesMutex_.
class CapturingAppender : public log4cxx::AppenderSkeleton {
 public:
  // Returns a copy made under the lock, so the caller can inspect it while logging goes on.
  std::vector<std::string> messages() const {
    std::lock_guard lock(messagesMutex_);
    return messages_;
  }

  void close() override {}
  // append() stores the rendered message itself, so no layout is needed.
  bool requiresLayout() const override { return false; }

 protected:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    std::lock_guard lock(messagesMutex_);
    messages_.push_back(event->getRenderedMessage());
  }

 private:
  mutable std::mutex messagesMutex_;
  std::vector<std::string> messages_;
};

class LogCapture {
 public:
  explicit LogCapture(const std::string& category)
      : logger_(log4cxx::Logger::getLogger(category)),
        appender_(std::make_shared<CapturingAppender>()) {
    logger_->addAppender(appender_);
  }
  // log4cxx keeps the logger beyond this object; without the removal it would go on feeding the
  // appender in later tests.
  ~LogCapture() { logger_->removeAppender(appender_); }
  // A copy would detach the shared appender when the first of the two is destroyed.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> messages() const { return appender_->messages(); }

 private:
  log4cxx::LoggerPtr logger_;
  std::shared_ptr<CapturingAppender> appender_;
};

}  // namespace corvane::broker::test_support
