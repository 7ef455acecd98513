/*
 * Holds the process-wide table of framework loggers and forwards texts to whichever logger a slot
 * holds at that moment. Setters and getters go through a single table object whose one mutex
 * guards the pointers. Writing copies the pointer under the lock and calls the logger after the
 * lock is released, so a slow logger does not hold up lookups. Log4JLogger is the end of that path
 * that turns texts and failures into log4cxx lines.
 */
#include "engine/dataflow/framework_log.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <typeinfo>

namespace corvane::dataflow {
namespace {

// The using declaration keeps the one-argument failure overload callable here, since the two error
// overrides would otherwise hide it.
class NopLogger final : public LoggerInterface {
 public:
  using LoggerInterface::error;
  void error(Text) override {}
  void error(Text, const std::exception&) override {}
  void info(Text) override {}
  void warn(Text) override {}
  void debug(Text) override {}
  void fatal(Text) override {}
};

std::string_view orNull(LoggerInterface::Text text) { return text.value_or("(null)"); }

// A failure's message, or its kind when it carries none.
std::string_view describe(const std::exception& failure) {
  // The returned view points into the failure or its type's static name, so it must be used while
  // the failure is alive. typeid on the reference yields the object's dynamic type, not
  // std::exception.
  const std::string_view message = failure.what();
  return message.empty() ? std::string_view(typeid(failure).name()) : message;
}

enum Slot : std::size_t { kConsole, kPopup, kTimedPopup, kTrace, kRemoteDisplay, kSlots };

struct Slots {
  std::mutex mutex;
  std::array<FrameworkLog::LoggerPtr, kSlots> loggers;

  static Slots& instance() {
    static Slots slots;
    return slots;
  }
  FrameworkLog::LoggerPtr get(Slot slot) {
    const std::lock_guard lock(mutex);
    return loggers[slot];
  }
  void set(Slot slot, FrameworkLog::LoggerPtr logger) {
    const std::lock_guard lock(mutex);
    loggers[slot] = std::move(logger);
  }
};

void info(Slot slot, std::string_view text) {
  if (const auto logger = Slots::instance().get(slot)) logger->info(text);
}

}  // namespace

const std::shared_ptr<LoggerInterface> LoggerInterface::NOP_LOGGER = std::make_shared<NopLogger>();

// The failure says all there is: an empty text keeps its message from being written twice.
void LoggerInterface::error(const std::exception& failure) { error("", failure); }

Log4JLogger::Log4JLogger(const std::string& category) : category_(log4cxx::Logger::getLogger(category)) {}

void Log4JLogger::error(Text text) { LOG4CXX_ERROR(category_, orNull(text)); }

void Log4JLogger::error(Text text, const std::exception& failure) {
  // With the failure message "disk full", the text "save" gives "save: disk full", an empty text
  // "disk full", and an absent one "(null): disk full".
  LOG4CXX_ERROR(category_, (text && text->empty() ? "" : std::string(orNull(text)) + ": ") << describe(failure));
}

void Log4JLogger::info(Text text) { LOG4CXX_INFO(category_, orNull(text)); }
void Log4JLogger::warn(Text text) { LOG4CXX_WARN(category_, orNull(text)); }
void Log4JLogger::debug(Text text) { LOG4CXX_DEBUG(category_, orNull(text)); }
void Log4JLogger::fatal(Text text) { LOG4CXX_ERROR(category_, orNull(text)); }

void FrameworkLog::setConsoleLogger(LoggerPtr logger) { Slots::instance().set(kConsole, std::move(logger)); }
FrameworkLog::LoggerPtr FrameworkLog::getConsoleLogger() { return Slots::instance().get(kConsole); }

bool FrameworkLog::setConsoleLoggerIfAbsent(LoggerPtr logger) {
  auto& slots = Slots::instance();
  // Test and store share one lock, so of two racing callers only one installs. get() and set()
  // lock the same non-recursive mutex and would deadlock if called here.
  const std::lock_guard lock(slots.mutex);
  if (slots.loggers[kConsole]) return false;
  slots.loggers[kConsole] = std::move(logger);
  return true;
}

void FrameworkLog::setPopupLogger(LoggerPtr logger) { Slots::instance().set(kPopup, std::move(logger)); }
FrameworkLog::LoggerPtr FrameworkLog::getPopupLogger() { return Slots::instance().get(kPopup); }
void FrameworkLog::setTimedPopupLogger(LoggerPtr logger) { Slots::instance().set(kTimedPopup, std::move(logger)); }
FrameworkLog::LoggerPtr FrameworkLog::getTimedPopupLogger() { return Slots::instance().get(kTimedPopup); }
void FrameworkLog::setTraceLogger(LoggerPtr logger) { Slots::instance().set(kTrace, std::move(logger)); }
FrameworkLog::LoggerPtr FrameworkLog::getTraceLogger() { return Slots::instance().get(kTrace); }
void FrameworkLog::setRemoteDisplayLogger(LoggerPtr logger) {
  Slots::instance().set(kRemoteDisplay, std::move(logger));
}
FrameworkLog::LoggerPtr FrameworkLog::getRemoteDisplayLogger() { return Slots::instance().get(kRemoteDisplay); }

void FrameworkLog::logMessage(std::string_view text) { info(kConsole, text); }

void FrameworkLog::popupMessage(std::string_view text) {
  // If one logger sits in both slots, it receives the text twice.
  info(kPopup, text);
  info(kConsole, text);
}

void FrameworkLog::logTrace(std::string_view text) { info(kTrace, text); }

void FrameworkLog::logException(const std::exception& failure) {
  const auto logger = getConsoleLogger();
  if (!logger) return;
  logger->error("", failure);
  try {
    // Does nothing for a failure that wraps none, which ends the recursion. A wrapping B wrapping
    // C gives three lines, outermost first; the console slot is read again for each.
    std::rethrow_if_nested(failure);
  } catch (const std::exception& cause) {
    logException(cause);
  } catch (...) {
    // A cause that is no exception has no text to write.
  }
}

}  // namespace corvane::dataflow
