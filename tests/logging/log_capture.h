// Test helper: the lines written to a log4cxx category (and those below it) while a capture is
// alive, with their levels. Appended to on the logging threads, read on the test thread.
#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::logging::test {

struct LoggedLine {
  log4cxx::LevelPtr level;
  std::string category;
  std::string message;
};

class LevelCapture {
 public:
  explicit LevelCapture(log4cxx::LoggerPtr logger) : logger_(std::move(logger)), appender_(std::make_shared<Lines>()) {
    logger_->addAppender(appender_);
  }
  explicit LevelCapture(const std::string& category) : LevelCapture(log4cxx::Logger::getLogger(category)) {}
  ~LevelCapture() { logger_->removeAppender(appender_); }
  LevelCapture(const LevelCapture&) = delete;
  LevelCapture& operator=(const LevelCapture&) = delete;

  std::vector<LoggedLine> lines() const { return appender_->lines(); }

 private:
  class Lines : public log4cxx::AppenderSkeleton {
   public:
    std::vector<LoggedLine> lines() const {
      const std::lock_guard lock(mutex_);
      return lines_;
    }
    void close() override {}
    bool requiresLayout() const override { return false; }

   protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      const std::lock_guard lock(mutex_);
      lines_.push_back({event->getLevel(), event->getLoggerName(), event->getRenderedMessage()});
    }

   private:
    mutable std::mutex mutex_;
    std::vector<LoggedLine> lines_;
  };

  log4cxx::LoggerPtr logger_;
  std::shared_ptr<Lines> appender_;
};

}  // namespace corvane::logging::test
