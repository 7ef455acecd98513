/*
 * Holds one process-wide logger behind a mutex and sends every message through it. The writers
 * fetch the logger anew for each message, so a replacement takes effect at the next one.
 */
#include "engine/dataflow/framework_log.h"

#include <mutex>

namespace corvane::dataflow {
namespace {

std::mutex& loggerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Use only with loggerMutex() held, since the reference gives direct access to the shared pointer.
log4cxx::LoggerPtr& consoleLogger() {
  static log4cxx::LoggerPtr logger;
  return logger;
}

}  // namespace

void FrameworkLog::setConsoleLogger(log4cxx::LoggerPtr logger) {
  std::lock_guard lock(loggerMutex());
  consoleLogger() = std::move(logger);
}

log4cxx::LoggerPtr FrameworkLog::getConsoleLogger() {
  std::lock_guard lock(loggerMutex());
  // Returns a counted copy, so the write happens outside the lock and the logger survives being
  // replaced meanwhile.
  return consoleLogger();
}

void FrameworkLog::logMessage(const std::string& text) {
  if (log4cxx::LoggerPtr logger = getConsoleLogger()) LOG4CXX_INFO(logger, text);
}

void FrameworkLog::popupMessage(const std::string& text) { logMessage(text); }

void FrameworkLog::logException(const std::exception& failure) {
  if (log4cxx::LoggerPtr logger = getConsoleLogger()) LOG4CXX_ERROR(logger, failure.what());
}

}  // namespace corvane::dataflow
