// The data-flow framework's loggers: where components write the failures they catch and the
// texts meant for an operator. Five process-wide slots (console, pop-up, timed pop-up, trace,
// remote display), each empty until the runtime installs a logger; a text for an empty slot is
// dropped. The runtime installs a console logger on the category "{tool}.Corvane" when it
// registers a controller and finds none, and the topic bridge replaces it with "NativeWrapper";
// no other slot is filled in the library, so pop-up texts reach the console logger alone.
// Loggers are shared: a slot holds one until it is replaced, a caller that got it keeps it for
// its call. Any thread.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <log4cxx/logger.h>

namespace corvane::dataflow {

// The framework's level numbers, from none to every line.
enum class LogLevel : int { OFF = 0, FATAL = 10, ERROR = 20, WARN = 30, INFO = 50, DEBUG = 70, TRACE = 80, ALL = 100 };

// One log of the framework. An absent text (std::nullopt) is written as "(null)".
class LoggerInterface {
 public:
  using Text = std::optional<std::string_view>;

  // Writes nothing, for a caller that must hold some logger.
  static const std::shared_ptr<LoggerInterface> NOP_LOGGER;

  virtual ~LoggerInterface() = default;

  virtual void error(Text text) = 0;
  // The text together with the failure; an empty text writes the failure alone.
  virtual void error(Text text, const std::exception& failure) = 0;
  virtual void info(Text text) = 0;
  virtual void warn(Text text) = 0;
  virtual void debug(Text text) = 0;
  virtual void fatal(Text text) = 0;

  // A failure on its own: error("", failure).
  void error(const std::exception& failure);
};

// A framework logger onto one log4cxx category. Each operation writes at the level of its name;
// fatal writes at ERROR, the highest level the text log's configurations select by. A failure
// is written as its message, or its kind when it has none, after the text and ": ".
class Log4JLogger final : public LoggerInterface {
 public:
  explicit Log4JLogger(const std::string& category);

  using LoggerInterface::error;
  void error(Text text) override;
  void error(Text text, const std::exception& failure) override;
  void info(Text text) override;
  void warn(Text text) override;
  void debug(Text text) override;
  void fatal(Text text) override;

  const log4cxx::LoggerPtr& category() const { return category_; }

 private:
  log4cxx::LoggerPtr category_;
};

class FrameworkLog {
 public:
  using LoggerPtr = std::shared_ptr<LoggerInterface>;

  static void setConsoleLogger(LoggerPtr logger);
  static LoggerPtr getConsoleLogger();
  // Installs `logger` only when no console logger is installed; whether it did.
  static bool setConsoleLoggerIfAbsent(LoggerPtr logger);
  static void setPopupLogger(LoggerPtr logger);
  static LoggerPtr getPopupLogger();
  static void setTimedPopupLogger(LoggerPtr logger);
  static LoggerPtr getTimedPopupLogger();
  static void setTraceLogger(LoggerPtr logger);
  static LoggerPtr getTraceLogger();
  static void setRemoteDisplayLogger(LoggerPtr logger);
  static LoggerPtr getRemoteDisplayLogger();

  // INFO on the console logger.
  static void logMessage(std::string_view text);
  // A text meant for an operator: INFO on the pop-up logger and on the console logger.
  static void popupMessage(std::string_view text);
  // INFO on the trace logger.
  static void logTrace(std::string_view text);
  // ERROR on the console logger with an empty text and the failure, then the failure it wraps
  // (std::throw_with_nested), if any, the same way.
  static void logException(const std::exception& failure);
};

}  // namespace corvane::dataflow
