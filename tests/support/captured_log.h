// Test helper: records every line logged to some log4cxx categories (and the categories below
// them) while it is alive, with its level and category, and sets their level for the test,
// restoring it afterwards. Lines are appended on the logging thread; the test thread reads
// them, or waits for one with a deadline.
#pragma once

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test_support {

struct LogLine {
  std::string category;
  log4cxx::LevelPtr level;
  std::string text;
};

class CapturedLog {
 public:
  // `level` null leaves the categories' levels as the configuration set them.
  explicit CapturedLog(const std::vector<std::string>& categories, log4cxx::LevelPtr level = log4cxx::Level::getDebug())
      : CapturedLog(loggersNamed(categories), std::move(level)) {}
  CapturedLog(const std::vector<log4cxx::LoggerPtr>& loggers, const log4cxx::LevelPtr& level)
      : appender_(std::make_shared<Appender>()) {
    for (const auto& logger : loggers) {
      kept_.push_back({logger, logger->getLevel()});
      if (level) logger->setLevel(level);
      logger->addAppender(appender_);
    }
  }
  ~CapturedLog() {
    for (const auto& [logger, level] : kept_) {
      logger->removeAppender(appender_);
      logger->setLevel(level);
    }
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Sets the level of every captured category.
  void setLevel(const log4cxx::LevelPtr& level) {
    for (const auto& kept : kept_) kept.first->setLevel(level);
  }

  std::vector<LogLine> lines() const { return appender_->lines(); }
  // The texts of the lines at `level`, or of every line.
  std::vector<std::string> texts(const log4cxx::LevelPtr& level = nullptr) const {
    std::vector<std::string> found;
    for (const auto& line : lines()) {
      if (!level || line.level->equals(level)) found.push_back(line.text);
    }
    return found;
  }
  // The lines once `wanted` holds for them, or as they are at the deadline.
  std::vector<LogLine> waitFor(const std::function<bool(const std::vector<LogLine>&)>& wanted,
                               std::chrono::milliseconds deadline = std::chrono::seconds(5)) const {
    return appender_->waitFor(wanted, deadline);
  }
  void clear() { appender_->clear(); }

 private:
  static std::vector<log4cxx::LoggerPtr> loggersNamed(const std::vector<std::string>& names) {
    std::vector<log4cxx::LoggerPtr> loggers;
    for (const auto& name : names) loggers.push_back(log4cxx::Logger::getLogger(name));
    return loggers;
  }

  class Appender : public log4cxx::AppenderSkeleton {
   public:
    std::vector<LogLine> lines() const {
      const std::lock_guard lock(mutex_);
      return lines_;
    }
    std::vector<LogLine> waitFor(const std::function<bool(const std::vector<LogLine>&)>& wanted,
                                 std::chrono::milliseconds deadline) const {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, deadline, [&] { return wanted(lines_); });
      return lines_;
    }
    void clear() {
      const std::lock_guard lock(mutex_);
      lines_.clear();
    }
    void close() override {}
    bool requiresLayout() const override { return false; }

   protected:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
      const std::lock_guard lock(mutex_);
      lines_.push_back({event->getLoggerName(), event->getLevel(), event->getRenderedMessage()});
      changed_.notify_all();
    }

   private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LogLine> lines_;
  };

  std::shared_ptr<Appender> appender_;
  std::vector<std::pair<log4cxx::LoggerPtr, log4cxx::LevelPtr>> kept_;
};

}  // namespace corvane::test_support
